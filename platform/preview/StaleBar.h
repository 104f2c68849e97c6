#pragma once
// The bar above a preview's pages that says the billing file has changed since the pages were
// made, with a button that makes them again: the pages' command, with the same choices, run into
// the same window (F5 does the same from anywhere in it). For the pages of a saved report it also
// says when and from which file they were made. It watches the file through io::FileWatch: change
// notices and, on a network file system, a stat() every few seconds; it never opens the file.
// RunAgainInto is how a run made from the bar reaches its window: report commands know no window,
// the preview host asks it where the report it is handed goes.

#include "platform/report/SavedReport.h"

#include <QFrame>
#include <QPointer>
#include <memory>

class QLabel;
class QPushButton;

namespace yvo::io {
class FileWatch;
}

namespace yvo::preview {

class StaleBar : public QFrame {
    Q_OBJECT
public:
    explicit StaleBar(QWidget* parent = nullptr);
    ~StaleBar() override;

    // Follows the billing file of pages described by info: made by a run now, or opened from a
    // saved report (opened). Hidden until there is something to say.
    void follow(const report::SavedReportInfo& info, bool opened);

    // Whether the billing file has changed since the pages were made.
    bool isStale() const;
    // Whether the pages' command can be run again here (a runner is installed for their file).
    bool canRunAgain() const;
    // The watch of the billing file; null for pages of unknown origin.
    io::FileWatch* watch() const { return m_watch.get(); }
    QString text() const;
    QPushButton& runAgainButton() const { return *m_button; }

Q_SIGNALS:
    void runAgainRequested();

private:
    void createControls();
    void updateState();

    report::SavedReportInfo m_info;
    bool m_opened = false;
    std::unique_ptr<io::FileWatch> m_watch;
    QLabel* m_label = nullptr;
    QPushButton* m_button = nullptr;
};

// While it lives, the next report handed to the preview window goes into window (a preview window)
// rather than a new one (take() hands it over once).
class RunAgainInto {
public:
    explicit RunAgainInto(QWidget& window);
    ~RunAgainInto();
    RunAgainInto(const RunAgainInto&) = delete;
    RunAgainInto& operator=(const RunAgainInto&) = delete;

    // The window a run made from a bar goes into, once; null otherwise.
    static QWidget* take();

private:
    QPointer<QWidget> m_outer;
};

} // namespace yvo::preview
