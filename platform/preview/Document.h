#pragma once
// The one model every part of the preview reads: the pages of a report run as they are produced,
// and the outline of its groups. The run goes on from the event loop in short slices, so the
// window stays responsive and shows the first page at once.

#include "platform/report/Page.h"

#include <QObject>
#include <exception>
#include <memory>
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
    // Stops a run still producing pages; the pages so far stay.
    void stop();
    bool generating() const { return m_run != nullptr; }
    std::exception_ptr error() const { return m_error; }
    report::Report* report() const { return m_report; }
    // Share of the run done, 0 to 1; 0 before any run.
    double progress() const;

    const std::vector<report::Page>& pages() const { return m_pages; }
    int pageCount() const { return int(m_pages.size()); }
    const report::Page& page(int index) const { return m_pages.at(std::size_t(index)); }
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

    report::Report* m_report = nullptr;
    std::unique_ptr<report::LayoutRun> m_run;
    std::vector<report::Page> m_pages;
    std::vector<OutlineEntry> m_outline;
    std::exception_ptr m_error;
    QTimer* m_timer = nullptr;
};

} // namespace yvo::preview
