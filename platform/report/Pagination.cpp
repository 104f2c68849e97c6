/*
 * Lays a report's bands out into pages, one page per call. A LayoutRun queues bands in phases:
 * Start queues the title and column header (or, with no rows and printIfEmpty, the title, detail
 * and summary); Rows steps the data set one row per refill and queues group footers, group headers
 * and the detail band; Done adds nothing. nextPage turns queued bands into ready bands with
 * makeReady and stacks them down the page until one would cross the bottom margin. The report's
 * m_generating flag stays set from construction until finish or destruction.
 */
#include "platform/report/Layout.h"

#include "platform/report/DataSet.h"
#include "platform/report/Report.h"
#include "platform/report/TextMetrics.h"

#include <QRegularExpression>
#include <stdexcept>

namespace yvo::report {

namespace {

// LineItem moves its line; every other alternative moves its rect, so each must have one.
void translate(DrawItem& item, QPointF offset) {
    std::visit(
        [offset](auto& drawn) {
            if constexpr (std::is_same_v<std::decay_t<decltype(drawn)>, LineItem>)
                drawn.line.translate(offset);
            else
                drawn.rect.translate(offset);
        },
        item);
}

} // namespace

// Accepts only SUM(x), in any letter case and with spaces around, and returns the column of x: "
// sum( Orders.Total ) " gives "Total". Anything else throws invalid_argument.
QString sumColumn(const QString& expression) {
    static const QRegularExpression sum(QStringLiteral(R"(^\s*SUM\s*\(\s*(.+?)\s*\)\s*$)"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto match = sum.match(expression);
    if (!match.hasMatch())
        throw std::invalid_argument("Unsupported report expression: " + expression.toStdString());
    return columnOf(match.captured(1));
}

// Cuts at the first dot only: "a.b.c" gives "b.c", and "Total" comes back unchanged.
QString columnOf(const QString& reference) {
    const auto dot = reference.indexOf(QLatin1Char('.'));
    return dot < 0 ? reference : reference.mid(dot + 1);
}

LayoutRun::LayoutRun(Report& report) : m_report(report), m_metrics(std::make_unique<TextMetrics>()) {
    m_title = report.firstBand(BandKind::Title);
    m_columnHeader = report.firstBand(BandKind::ColumnHeader);
    m_detail = report.firstBand(BandKind::Detail);
    m_summary = report.firstBand(BandKind::Summary);
    // Group levels follow the order of the group header bands; a lower level is an outer group,
    // since a change there closes every level after it.
    for (const auto& band : report.bands())
        if (band->kind == BandKind::GroupHeader)
            m_groups.push_back(Group{band.get(), -1, {}, false});
    m_report.m_generating = true;
    if (DataSet* data = report.dataSet()) {
        // m_hasRows is fixed here, so a data set empty from the start takes the Start path without
        // rows.
        data->first();
        m_hasRows = !data->eof();
        m_recordCount = data->recordCount();
    }
    resolveColumns();
    for (const auto& band : report.bands())
        for (const auto& element : band->elements)
            m_reachBelow = std::max(m_reachBelow, element->rect.bottom() - band->height);
}

LayoutRun::~LayoutRun() {
    m_report.m_generating = false;
}

// 30 of 120 rows gives 0.25; an unknown count (zero or less) reads 0 until the run finishes.
double LayoutRun::progress() const {
    if (m_finished || m_recordCount <= 0)
        return m_finished ? 1.0 : 0.0;
    return std::min(1.0, double(m_rowsDone) / m_recordCount);
}

void LayoutRun::finish() {
    m_finished = true;
    m_report.m_generating = false;
}

void LayoutRun::refill() {
    switch (m_phase) {
    case Phase::Start:
        // Done is set first, so an empty report without printIfEmpty queues nothing and the run
        // ends.
        m_phase = Phase::Done;
        if (!m_hasRows && !m_report.printIfEmpty)
            return;
        if (m_title)
            m_queue.push_back(m_title);
        if (m_hasRows) {
            if (m_columnHeader)
                m_queue.push_back(m_columnHeader);
            m_phase = Phase::Rows;
            enqueueRowBands();
        } else {
            if (m_detail)
                m_queue.push_back(m_detail);
            if (m_summary)
                m_queue.push_back(m_summary);
        }
        return;
    case Phase::Rows:
        m_report.dataSet()->next();
        ++m_rowsDone;
        // At the end of the data, every group still open is closed, innermost footer first, before
        // the summary.
        if (m_report.dataSet()->eof()) {
            closeGroups(0);
            if (m_summary)
                m_queue.push_back(m_summary);
            m_phase = Phase::Done;
        } else {
            enqueueRowBands();
        }
        return;
    case Phase::Done:
        return;
    }
}

// Queues the bands of the current row: the footers of the groups its keys close, the headers of
// the groups it opens, then its detail band.
void LayoutRun::enqueueRowBands() {
    DataSet& data = *m_report.dataSet();
    // The first level whose key changed reopens itself and every inner level. With levels Country,
    // City: (FR, Paris) to (FR, Lyon) queues City's footer and header; (FR, Lyon) to (DE, Berlin)
    // queues City's and Country's footers, then Country's and City's headers.
    for (std::size_t level = 0; level < m_groups.size(); ++level) {
        const QString key = data.value(m_groups[level].column).toString();
        if (!m_groups[level].open || key != m_groups[level].key) {
            closeGroups(level);
            for (std::size_t open = level; open < m_groups.size(); ++open) {
                auto& group = m_groups[open];
                group.key = data.value(group.column).toString();
                group.open = true;
                m_queue.push_back(group.header);
            }
            break;
        }
    }
    if (m_detail)
        m_queue.push_back(m_detail);
}

void LayoutRun::closeGroups(std::size_t fromLevel) {
    // Counting down queues inner footers before outer ones; "level-- > fromLevel" stops without
    // wrapping the unsigned index at 0.
    for (std::size_t level = m_groups.size(); level-- > fromLevel;) {
        auto& group = m_groups[level];
        if (group.open && group.header->footer)
            m_queue.push_back(group.header->footer);
        group.open = false;
    }
}

std::optional<Page> LayoutRun::nextPage() {
    if (m_finished)
        return std::nullopt;
    try {
        const PageSetup& setup = m_report.page;
        const double bottom = setup.paper.height() - setup.bottomMargin;
        Page page;
        page.paper = setup.paper;
        page.items.reserve(m_itemsPerPage);
        page.characters.reserve(m_charactersPerPage);
        double y = setup.topMargin;
        bool placed = false; // a band other than the repeated column header is on the page
        // Shifts the band to the margin and y, offsets its text starts by the characters already
        // on the page, and records the page's span of its row items and its group start top.
        auto place = [&](ReadyBand& ready) {
            const auto start = quint32(page.characters.size());
            if (ready.row)
                page.rowBands.push_back(
                    {*ready.row, quint32(page.items.size()), quint32(ready.items.size())});
            for (auto& item : ready.items) {
                translate(item, QPointF(setup.leftMargin, y));
                if (auto* text = std::get_if<TextRun>(&item))
                    text->start += start;
                page.items.push_back(item);
            }
            page.characters += QStringView(ready.characters);
            if (ready.groupStart) {
                ready.groupStart->top = y;
                page.groupStarts.push_back(std::move(*ready.groupStart));
            }
            y += ready.height;
        };

        // From the second page on, the column header repeats at the top, but it leaves placed
        // false, so it never counts as page content.
        if (m_pagesDone > 0 && m_hasRows && m_columnHeader)
            if (auto header = makeReady(*m_columnHeader))
                place(*header);

        while (true) {
            if (!m_ready) {
                if (m_queue.empty())
                    refill();
                if (m_queue.empty()) {
                    finish();
                    break;
                }
                Band* band = m_queue.front();
                m_queue.pop_front();
                m_ready = makeReady(*band);
                if (!m_ready)
                    continue;
            }
            // A band that does not fit waits in m_ready for the next page. The first content band
            // is placed even when taller than the page, so the run always advances.
            if (placed && y + m_ready->height > bottom + kEpsilon)
                break;
            place(*m_ready);
            m_spare = std::move(*m_ready);
            m_ready.reset();
            placed = true;
        }

        // A run that ends with nothing new, even with a repeated header placed, returns no page.
        if (!placed && m_finished)
            return std::nullopt;
        // The largest page so far sizes the reservations of the next one.
        m_itemsPerPage = std::max(m_itemsPerPage, page.items.size());
        m_charactersPerPage = std::max(m_charactersPerPage, page.characters.size());
        page.styles = m_styles;
        ++m_pagesDone;
        return page;
    } catch (...) {
        // A failed page ends the run and clears m_generating, so later calls return nothing.
        finish();
        throw;
    }
}

std::vector<Page> layoutReport(Report& report) {
    std::vector<Page> pages;
    LayoutRun run(report);
    while (auto page = run.nextPage())
        pages.push_back(std::move(*page));
    return pages;
}

} // namespace yvo::report
