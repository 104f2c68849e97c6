/*
 * Keeps the preview's pages either from a layout run that advances in time slices from a
 * zero-interval timer, or from a saved report taken in whole. generate resets all state and lays
 * out a first slice at once; generateSome then appends pages to the store and their group starts
 * to the outline until the run reports finished, emitting pagesAdded per batch and finished or
 * failed at the end. page decodes a stored record on demand into a small cache ordered by last
 * read. info, progress and paper answer from whichever source is current: an opened file, a run,
 * or none.
 */
#include "platform/preview/Document.h"

#include "platform/report/Layout.h"
#include "platform/report/Report.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

namespace yvo::preview {

namespace {
// A slice lays out at least one page and stops after the first page that brings the elapsed time
// to 30 ms or more, so one slow page can overrun it.
constexpr int kSliceMs = 30; // layout time per event-loop turn while generating
// Pages kept decoded: more than a screen shows at once, thumbnails included.
constexpr std::size_t kDecodedPages = 12;
} // namespace

Document::Document(QObject* parent) : QObject(parent), m_timer(new QTimer(this)) {
    // With interval 0 the timer fires each time control returns to the event loop, so slices
    // alternate with the window's own events.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &Document::generateSome);
}

Document::~Document() = default;

void Document::generate(report::Report& report) {
    // Ending a running run first emits finished for it before its pages are cleared.
    stop();
    m_report = &report;
    m_pages.clear();
    m_decoded.clear();
    m_outline.clear();
    m_opened.reset();
    // What the pages are said to be, as the command set it for this run: a later run of the same
    // report for another window sets other choices.
    m_generated = {report.documentName, report.caption, QDateTime::currentDateTime(),
                   report.billingFile,  report.command, report.fileStamp};
    m_error = nullptr;
    m_run = std::make_unique<report::LayoutRun>(report);
    // The first slice runs synchronously so the first page exists when generate returns; the timer
    // starts only if that slice neither finished nor failed, since both reset m_run.
    generateSome();
    if (m_run)
        m_timer->start();
}

void Document::open(report::SavedReport saved) {
    // Each page is decoded once, for its outline entries; one that is damaged throws before anything
    // of this document changes.
    std::vector<OutlineEntry> outline;
    QSizeF paper;
    for (int index = 0; index < saved.pages.size(); ++index)
        addPageInfo(saved.pages.page(index), index, paper, outline);
    stop();
    m_report = nullptr;
    m_decoded.clear();
    m_outline = std::move(outline);
    m_paper = paper;
    m_error = nullptr;
    m_pages = std::move(saved.pages);
    m_opened = std::move(saved.info);
    // finished is emitted even for an opened file, so listeners treat it like a completed run.
    if (pageCount() > 0)
        Q_EMIT pagesAdded(0);
    Q_EMIT finished();
}

report::SavedReportInfo Document::info() const {
    if (m_opened)
        return *m_opened;
    if (!m_report)
        return {};
    return m_generated;
}

std::shared_ptr<const report::Page> Document::page(int index) const {
    if (index < 0 || index >= pageCount())
        throw std::out_of_range("No such page");
    // A linear search over at most 12 entries.
    const auto found = std::find_if(m_decoded.begin(), m_decoded.end(),
                                    [index](const auto& decoded) { return decoded.first == index; });
    if (found != m_decoded.end()) {
        // The hit moves to the back and the others keep their order, so the front is always the
        // page read longest ago.
        std::rotate(found, found + 1, m_decoded.end());
        return m_decoded.back().second;
    }
    // With 12 held and an uncached page asked for, the front entry is dropped before the new one
    // is appended.
    if (m_decoded.size() == kDecodedPages)
        m_decoded.erase(m_decoded.begin());
    m_decoded.emplace_back(index, std::make_shared<const report::Page>(m_pages.page(index)));
    return m_decoded.back().second;
}

void Document::addPageInfo(const report::Page& page, int index, QSizeF& paper,
                           std::vector<OutlineEntry>& outline) {
    // Only the first page sets the paper; the paper of later pages is not looked at.
    if (index == 0)
        paper = page.paper;
    for (const report::GroupStart& start : page.groupStarts)
        outline.push_back(OutlineEntry{start.key, start.level, index, start.top});
}

void Document::stop() {
    if (m_run)
        endRun();
}

void Document::endRun() {
    m_timer->stop();
    m_run.reset();
    Q_EMIT finished();
}

double Document::progress() const {
    if (m_run)
        return m_run->progress();
    // 1 after a run ended or stopped, or for an opened file; 0 when there is neither.
    return m_report || m_opened ? 1.0 : 0.0;
}

QSizeF Document::paper() const {
    if (!m_pages.empty())
        return m_paper;
    return m_report ? m_report->page.paper : report::PageSetup().paper;
}

void Document::generateSome() {
    if (!m_run)
        return;
    QElapsedTimer slice;
    slice.start();
    // Pages from first on are the ones this slice adds, which pagesAdded reports.
    const int first = pageCount();
    try {
        do {
            auto page = m_run->nextPage();
            if (!page)
                break;
            // Called before add, so pageCount() is the new page's 0-based index.
            addPageInfo(*page, pageCount(), m_paper, m_outline);
            m_pages.add(*page);
        } while (slice.elapsed() < kSliceMs);
    } catch (...) {
        // Pages laid out before the exception stay; the run is dropped here rather than through
        // endRun, so failed is emitted instead of finished.
        m_error = std::current_exception();
        m_timer->stop();
        m_run.reset();
        Q_EMIT failed();
        return;
    }
    // Read before pagesAdded is emitted, so done reflects the run as this slice left it.
    const bool done = m_run->finished();
    if (pageCount() > first)
        Q_EMIT pagesAdded(first);
    if (done)
        endRun();
}

} // namespace yvo::preview
