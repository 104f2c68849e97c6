#pragma once
// The one model every part of the preview reads: the pages of a report run as they are produced,
// or of a saved report, and the outline of their groups. The run goes on from the event loop in
// short slices, so the window stays responsive and shows the first page at once.
// Finished pages are held as compact records (PageRecords.h), a few KB each, and decoded when read;
// the pages read last are kept decoded, so the pages on screen are not decoded again.

#include "platform/report/PageRecords.h"
#include "platform/report/SavedReport.h"

#include <QDateTime>
#include <QObject>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTimer;

namespace yvo::report {
class LayoutRun;
class Report;
} // namespace yvo::report

namespace yvo::preview {

// A group header as the outline lists it: the group's key, its level, where it starts.
struct OutlineEntry {
    QString key;
    int level = 0;
    int page = 0;   // 0-based
    double top = 0; // mm from the paper's top edge
};

class Document : public QObject {
    Q_OBJECT
public:
    explicit Document(QObject* parent = nullptr);
    ~Document() override;

    // Starts a run of report: the first page is laid out at once, the others follow from the event
    // loop. An exception from the run stops it; error() has it and failed() is emitted.
    void generate(report::Report& report);
    // Shows the pages of a saved report; there is no report to run.
    void open(report::SavedReport saved);
    // Stops a run still producing pages; the pages so far stay.
    void stop();
    bool generating() const { return m_run != nullptr; }
    std::exception_ptr error() const { return m_error; }
    report::Report* report() const { return m_report; }
    bool opened() const { return m_opened.has_value(); } // pages of a saved report
    // What a saved report of these pages says about them (for pages opened from a file, what it said).
    report::SavedReportInfo info() const;
    // Share of the run done, 0 to 1; 0 before any run.
    double progress() const;

    int pageCount() const { return m_pages.size(); }
    // A page, decoded; throws std::out_of_range for a page it does not have.
    std::shared_ptr<const report::Page> page(int index) const;
    const report::PageStore& store() const { return m_pages; }
    // The paper of the report's pages, mm (the set-up's until a page exists).
    QSizeF paper() const;
    const std::vector<OutlineEntry>& outline() const { return m_outline; }

Q_SIGNALS:
    void pagesAdded(int first); // pages first .. pageCount() - 1 are new
    void finished();            // the run ended, completely or stopped
    void failed();

private:
    void generateSome();
    void endRun();
    // Takes the page's group starts into outline, and the paper of the first into paper.
    static void addPageInfo(const report::Page& page, int index, QSizeF& paper,
                            std::vector<OutlineEntry>& outline);

    report::Report* m_report = nullptr;
    std::unique_ptr<report::LayoutRun> m_run;
    report::PageStore m_pages;
    // The pages decoded last, the latest read at the back.
    mutable std::vector<std::pair<int, std::shared_ptr<const report::Page>>> m_decoded;
    std::optional<report::SavedReportInfo> m_opened; // pages opened from a file
    report::SavedReportInfo m_generated;             // of the run
    QSizeF m_paper; // the first page's
    std::vector<OutlineEntry> m_outline;
    std::exception_ptr m_error;
    QTimer* m_timer = nullptr;
};

} // namespace yvo::preview
