#pragma once
// Saved reports that reach the program from outside: named on its command line (the desktop opens
// a .yvr with the program) or dropped on one of its windows. Each opens in a preview window of its
// own; a file that cannot be read shows the error box, and the others still open.

#include <QStringList>

class QWidget;

namespace yvo::preview {

void openReportFiles(const QStringList& fileNames);

// Lets window take saved reports dropped on it, from a file manager or a desktop.
void acceptReportFileDrops(QWidget& window);

} // namespace yvo::preview
