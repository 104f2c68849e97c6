#pragma once
// Saved reports dropped on one of the program's windows, from a file manager or a desktop. The
// window that takes them hands their names on (openReportFiles() opens each in a preview window).

#include <QStringList>
#include <functional>

class QWidget;

namespace yvo::preview {

// Lets window take saved reports dropped on it; open gets their names.
void acceptReportFileDrops(QWidget& window, std::function<void(const QStringList&)> open);

} // namespace yvo::preview
