#include "platform/preview/Document.h"

#include "platform/report/Layout.h"
#include "platform/report/Report.h"

#include <QElapsedTimer>
#include <QTimer>

namespace yvo::preview {

namespace {
constexpr int kSliceMs = 30; // layout time per event-loop turn while generating
} // namespace

Document::Document(QObject* parent) : QObject(parent), m_timer(new QTimer(this)) {
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &Document::generateSome);
}

Document::~Document() = default;

void Document::generate(report::Report& report) {
    stop();
    m_report = &report;
    m_pages.clear();
    m_outline.clear();
    m_error = nullptr;
    m_run = std::make_unique<report::LayoutRun>(report);
    generateSome();
    if (m_run)
        m_timer->start();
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
    return m_report ? 1.0 : 0.0;
}

QSizeF Document::paper() const {
    if (!m_pages.empty())
        return m_pages.front().paper;
    return m_report ? m_report->page.paper : report::PageSetup().paper;
}

void Document::generateSome() {
    if (!m_run)
        return;
    QElapsedTimer slice;
    slice.start();
    const int first = pageCount();
    try {
        do {
            auto page = m_run->nextPage();
            if (!page)
                break;
            for (const report::GroupStart& start : page->groupStarts)
                m_outline.push_back(OutlineEntry{start.key, start.level, pageCount(), start.top});
            m_pages.push_back(std::move(*page));
        } while (slice.elapsed() < kSliceMs);
    } catch (...) {
        m_error = std::current_exception();
        m_timer->stop();
        m_run.reset();
        Q_EMIT failed();
        return;
    }
    const bool done = m_run->finished();
    if (pageCount() > first)
        Q_EMIT pagesAdded(first);
    if (done)
        endRun();
}

} // namespace yvo::preview
