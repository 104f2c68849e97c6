/*
 * Turns saved-report files dropped on a window into one call of a callback with their local paths.
 * acceptReportFileDrops turns drops on for the window and installs a ReportFileDrop event filter,
 * which the window owns as its QObject parent. The filter accepts a drag only while it carries at
 * least one local file with the saved-report suffix. On the drop it passes the matching paths to
 * the callback and consumes the event.
 */
#include "platform/preview/ReportFiles.h"

#include "platform/report/SavedReport.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace yvo::preview {

namespace {

// The local saved reports among what a drag carries.
QStringList reportFilesIn(const QMimeData* data) {
    QStringList files;
    if (!data)
        return files;
    // Non-local URLs and files with any other suffix are skipped, and the suffix test ignores
    // case.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && url.toLocalFile().endsWith(report::kSavedReportSuffix, Qt::CaseInsensitive))
            files << url.toLocalFile();
    return files;
}

class ReportFileDrop : public QObject {
public:
    ReportFileDrop(QObject* parent, std::function<void(const QStringList&)> open)
        : QObject(parent), m_open(std::move(open)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            // Returning false lets a drag without reports go on to the window's own handling.
            if (reportFilesIn(drag->mimeData()).isEmpty())
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList files = reportFilesIn(drop->mimeData());
            if (files.isEmpty())
                return false;
            drop->acceptProposedAction();
            m_open(files);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    std::function<void(const QStringList&)> m_open;
};

} // namespace

void acceptReportFileDrops(QWidget& window, std::function<void(const QStringList&)> open) {
    window.setAcceptDrops(true);
    window.installEventFilter(new ReportFileDrop(&window, std::move(open)));
}

} // namespace yvo::preview
