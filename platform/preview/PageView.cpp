/*
 * Draws the document's pages in a scroll area at a zoom, one page at a time or as a continuous
 * column, with grey gaps, shadows, search highlights and an overlay callback. Layout comes from
 * dotsPerMm: pageSize, pageTop, pageLeft and pageIndexAt turn it, kGap and m_slack into pixel
 * places. updateScrollBars sizes the scroll from the same values, so a change of zoom, fit, mode
 * or slack is followed by updateScrollBars before places are read. Rendered pages are kept in
 * m_images by index, costed in kilobytes, and dropped whenever the scale changes. m_current
 * follows the scrolling and is announced to screen readers through a text interface over the
 * page's reading text.
 */
#include "platform/preview/PageView.h"

#include "platform/preview/Document.h"
#include "platform/preview/TextSearch.h"
#include "platform/report/Painter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace yvo::preview {

namespace {
constexpr int kGap = 12;   // pixels of grey around and between pages
constexpr int kShadow = 3; // pixels of the shadow below and right of a page
// A fitted scale never drops below 5 % of real size, so a tiny window still gets pages of some
// size.
constexpr double kMinFitPercent = 5;
constexpr qint64 kKeptKilobytes = qint64{96} * 1024;         // the page images kept for scrolling back
constexpr qint64 kLargestImageKilobytes = qint64{24} * 1024; // larger pages are drawn straight into the view
} // namespace

const std::vector<int>& PageView::zoomSteps() {
    // Percent of real size; setZoom clamps any zoom to the first and last step, 25 to 400.
    static const std::vector<int> steps{25, 50, 75, 100, 125, 150, 200, 300, 400};
    return steps;
}

namespace {

// What a screen reader gets of the page view: a document named after the page in view ("Page 3 of
// 12"), whose text is that page's, in reading order. It only reads: no caret, no selection.
class PageViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PageViewAccessible(PageView* view) : QAccessibleWidget(view, QAccessible::Document) {}

    // Qt asks each installed factory for an object's interface. Only the class name of PageView,
    // namespace included, gets this one; others get nullptr and go on to other factories.
    static QAccessibleInterface* create(const QString& className, QObject* object) {
        if (className == QLatin1String("yvo::preview::PageView"))
            return new PageViewAccessible(static_cast<PageView*>(object));
        return nullptr;
    }

    // Hands out the text interface so readers can fetch the page's text; every other interface
    // comes from the widget base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return view().pageName();
        return QAccessibleWidget::text(kind);
    }

    // Offsets index into pageText, which is built anew through readingText on each call.
    QString text(int startOffset, int endOffset) const override {
        return pageText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(pageText().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = -1;
        return {};
    }

private:
    PageView& view() const { return *static_cast<PageView*>(widget()); }
    QString pageText() const { return view().pageText(); }
};

} // namespace

PageView::PageView(const Document& document, QWidget* parent)
    : QAbstractScrollArea(parent), m_document(document) {
    // The static's initializer runs once, so the factory is installed once per process, by the
    // first PageView.
    [[maybe_unused]] static const bool accessible = [] {
        QAccessible::installFactory(&PageViewAccessible::create);
        return true;
    }();
    // The cost unit is kilobytes, matching the cost given at each insert.
    m_images.setMaxCost(kKeptKilobytes);
    // The view takes focus both by Tab and by click.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(30);
    horizontalScrollBar()->setSingleStep(30);
    connect(&document, &Document::pagesAdded, this, &PageView::pagesAdded);
}

double PageView::dotsPerMm() const {
    const double actual = logicalDpiX() / 25.4;
    // Without a fit, the zoom is a percent of the screen's real size. For example, 96 dpi at 150 %
    // gives 96 / 25.4 × 1.5 ≈ 5.67 px/mm.
    if (m_fit == Fit::None)
        return actual * m_percent / 100;
    const QSizeF paper = m_document.paper();
    const QSize room = maximumViewportSize();
    const int scrollBar = verticalScrollBar()->sizeHint().width();
    // Room without scroll bars, less one scroll bar's width and a gap on each side. For example,
    // 1000 px room, a 17 px bar and 210 mm paper give (1000 − 17 − 24) / 210 ≈ 4.57 px/mm.
    const double byWidth = (room.width() - scrollBar - 2 * kGap) / paper.width();
    double fitted = byWidth;
    if (m_fit == Fit::WholePage) {
        // Two pixels spare: the page is rounded up to whole pixels, which must not bring up a
        // scroll bar on a page that fits.
        const double byHeight = (room.height() - 2 * kGap - 2) / paper.height();
        fitted = std::min(byWidth, byHeight);
    }
    return std::max(fitted, actual * kMinFitPercent / 100);
}

double PageView::zoom() const {
    // Percent of real size even while fitted, so zoomIn and zoomOut step on from a fitted scale.
    return dotsPerMm() / (logicalDpiX() / 25.4) * 100;
}

QSize PageView::pageSize() const {
    const QSizeF paper = m_document.paper() * dotsPerMm();
    // Rounded up to whole pixels. Every page is laid out at this one size, from the document's
    // paper.
    return {int(std::ceil(paper.width())), int(std::ceil(paper.height()))};
}

int PageView::firstShown() const {
    // A single page shows only m_current, counted as one page, or none when the document has no
    // pages.
    return m_continuous ? 0 : m_current;
}

int PageView::shownCount() const {
    const int count = m_document.pageCount();
    return m_continuous ? count : std::min(count, 1);
}

// In scroll coordinates: the whole scroll starts at 0.
int PageView::pageTop(int index) const {
    // For example, with kGap 12, a page height of 1123 and no slack, page 2 in continuous mode
    // starts at 12 + 2 × 1135 = 2282. A single page always starts at 12.
    return m_slack.top() + kGap + (index - firstShown()) * (pageSize().height() + kGap);
}

int PageView::pageLeft() const {
    // The page is centred when the view is wider than it; otherwise it sits kGap from the left.
    return m_slack.left() + std::max(kGap, (viewport()->width() - pageSize().width()) / 2);
}

int PageView::pageIndexAt(int y) const {
    // The inverse of pageTop: a y in the gap below a page maps to that page, and a y above the
    // first page maps to it. The result can pass the last shown page, so callers check.
    return firstShown() + std::max(0, (y - m_slack.top() - kGap) / (pageSize().height() + kGap));
}

void PageView::updateScrollBars() {
    const QSize page = pageSize();
    const int shown = shownCount();
    // One gap above, then each page with a gap below. For example, 3 pages of 1123 px give 12 + 3
    // × 1135 = 3417, plus slack.
    const int height =
        (shown == 0 ? 0 : kGap + shown * (page.height() + kGap)) + m_slack.top() + m_slack.bottom();
    const int width = page.width() + 2 * kGap + m_slack.left() + m_slack.right();
    const QSize room = viewport()->size();
    verticalScrollBar()->setPageStep(room.height());
    verticalScrollBar()->setRange(0, std::max(0, height - room.height()));
    horizontalScrollBar()->setPageStep(room.width());
    horizontalScrollBar()->setRange(0, std::max(0, width - room.width()));
}

// A point in a gap, a shadow or beside the page gives -1; otherwise mm gets the point's place on
// the page.
int PageView::pageAt(QPoint viewPoint, QPointF* mm) const {
    if (shownCount() == 0)
        return -1;
    const QSize page = pageSize();
    const int y = verticalScrollBar()->value() + viewPoint.y();
    const int index = pageIndexAt(y);
    if (index >= firstShown() + shownCount())
        return -1;
    const QPoint onPage(horizontalScrollBar()->value() + viewPoint.x() - pageLeft(), y - pageTop(index));
    if (!QRect(QPoint(), page).contains(onPage))
        return -1;
    if (mm)
        *mm = QPointF(onPage) / dotsPerMm();
    return index;
}

void PageView::setCurrent(int index) {
    if (index == m_current)
        return;
    m_current = index;
    // In single-page mode the page itself is what is shown, so the range and the picture renew;
    // continuously, only the number changes.
    if (!m_continuous) {
        updateScrollBars();
        viewport()->update();
    }
    announcePage();
    Q_EMIT currentPageChanged(index);
}

QString PageView::pageName() const {
    return tr("Page %1 of %2")
        .arg(m_document.pageCount() == 0 ? 0 : m_current + 1)
        .arg(m_document.pageCount());
}

QString PageView::pageText() const {
    if (m_current >= m_document.pageCount())
        return {};
    return readingText(*m_document.page(m_current));
}

// A screen reader hears the page in view by its name, and reads its new text.
void PageView::announcePage() {
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    // The old text is given as empty and the new text as the whole page.
    QAccessibleTextUpdateEvent text(this, 0, QString(), pageText());
    QAccessible::updateAccessibility(&text);
}

// The current page is the one taking most of the view; on a tie the current page stays.
void PageView::updateCurrentPage() {
    if (!m_continuous || shownCount() == 0)
        return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    auto visible = [&](int index) {
        const int from = pageTop(index);
        return std::max(0, std::min(bottom, from + pageSize().height()) - std::max(top, from));
    };
    // Starting from m_current with its own visible share, another page must show strictly more to
    // win. If m_current is beyond the shown pages, its share is -1 and any visible page wins. For
    // example, 300 px each of pages 4 and 5 keep page 4 current.
    int best = m_current;
    int bestVisible = m_current < shownCount() ? visible(m_current) : -1;
    for (int index = pageIndexAt(top); index < shownCount() && pageTop(index) < bottom; ++index)
        if (visible(index) > bestVisible) {
            best = index;
            bestVisible = visible(index);
        }
    setCurrent(best);
}

void PageView::goToPage(int index) {
    if (m_document.pageCount() == 0)
        return;
    index = std::clamp(index, 0, m_document.pageCount() - 1);
    // Setting the scroll value calls updateCurrentPage, which may pick another page, e.g. near the
    // end where a page cannot reach the top. setCurrent afterwards makes the asked page current.
    // In single mode the page changes first, so the range scrolled is the new page's.
    if (m_continuous) {
        verticalScrollBar()->setValue(pageTop(index) - kGap);
        setCurrent(index);
    } else {
        setCurrent(index);
        verticalScrollBar()->setValue(0);
    }
    viewport()->update();
}

void PageView::showPoint(int index, QPointF mm) {
    if (index < 0 || index >= m_document.pageCount())
        return;
    if (!m_continuous)
        setCurrent(index);
    const double k = dotsPerMm();
    // The point ends up a quarter of the view's height below its top. Across, the view only moves
    // when the point lies outside it.
    verticalScrollBar()->setValue(pageTop(index) + int(mm.y() * k) - viewport()->height() / 4);
    const int x = pageLeft() + int(mm.x() * k);
    QScrollBar* across = horizontalScrollBar();
    if (x < across->value() || x > across->value() + viewport()->width() - kGap)
        across->setValue(x - kGap);
    // Overrides whatever page updateCurrentPage chose while scrolling.
    setCurrent(index);
    viewport()->update();
}

void PageView::setContinuous(bool continuous) {
    if (continuous == m_continuous)
        return;
    m_continuous = continuous;
    // Slack kept room for a zoom anchor in the old layout and has no place in the new one.
    m_slack = {};
    updateScrollBars();
    goToPage(m_current);
}

void PageView::setFit(Fit fit) {
    // The old scale is read before the fit changes, so applyZoom can keep the anchor's point. (-1,
    // -1) lies outside the viewport and means the centre.
    const double before = dotsPerMm();
    m_fit = fit;
    applyZoom(before, QPoint(-1, -1));
}

void PageView::setZoom(double percent, QPoint anchor) {
    const double before = dotsPerMm();
    m_fit = Fit::None;
    m_percent = std::clamp(percent, double(zoomSteps().front()), double(zoomSteps().back()));
    applyZoom(before, anchor);
}

void PageView::zoomIn(QPoint anchor) {
    const double now = zoom();
    const auto& steps = zoomSteps();
    // A zoom within half a percent of a step counts as at it. At 99.7 % zoomIn goes to 125; at 99
    // % it goes to 100.
    const auto next = std::find_if(steps.begin(), steps.end(), [now](int step) { return step > now + 0.5; });
    setZoom(next == steps.end() ? steps.back() : *next, anchor);
}

void PageView::zoomOut(QPoint anchor) {
    const double now = zoom();
    const auto& steps = zoomSteps();
    const auto next =
        std::find_if(steps.rbegin(), steps.rend(), [now](int step) { return step < now - 0.5; });
    setZoom(next == steps.rend() ? steps.front() : *next, anchor);
}

// Lays the pages out again after the zoom changed from before (pixels per mm), keeping the point
// of the page under anchor where it was.
void PageView::applyZoom(double before, QPoint anchor) {
    if (!viewport()->rect().contains(anchor))
        anchor = viewport()->rect().center();
    const double after = dotsPerMm();
    const QSizeF paper = m_document.paper();
    const int stepBefore = int(std::ceil(paper.height() * before)) + kGap;
    const int y = verticalScrollBar()->value() + anchor.y() - m_slack.top();
    // The anchor's page, relative to firstShown, and its mm offset come from the old scale. For
    // example, at 3.78 px/mm with a page step of 1135, scroll y 1500 gives index (1500 − 12) /
    // 1135 = 1 and mmY = (1500 − 1147) / 3.78 ≈ 93.4 mm.
    const int index = std::clamp((y - kGap) / std::max(1, stepBefore), 0, std::max(0, shownCount() - 1));
    const double mmY = (y - (kGap + index * stepBefore)) / before;
    const int leftBefore =
        m_slack.left() + std::max(kGap, (viewport()->width() - int(std::ceil(paper.width() * before))) / 2);
    const double mmX = (horizontalScrollBar()->value() + anchor.x() - leftBefore) / before;

    // Images at the old scale are of no further use.
    m_images.clear();
    // Slack is dropped first, so the new range and the new slack are worked out without it.
    m_slack = {};
    updateScrollBars();
    const int current = m_current;
    QScrollBar* down = verticalScrollBar();
    QScrollBar* across = horizontalScrollBar();
    // The scroll values that put the same mm point back under the anchor. Near the edges they can
    // be negative or beyond the maximum.
    const int top = int(std::lround(pageTop(firstShown() + index) + mmY * after)) - anchor.y();
    const int left = int(std::lround(pageLeft() + mmX * after)) - anchor.x();
    // Near the pages' outer edges the point's place can lie beyond the scroll's ends: grey room there
    // keeps it under the mouse. Where the pages fit the view they keep their place: centred across, at
    // the top down.
    if (down->maximum() > 0) {
        // For example, top = −40 gives 40 px of slack above, and the scroll value becomes 0.
        m_slack.setTop(std::max(0, -top));
        m_slack.setBottom(std::max(0, top - down->maximum()));
    }
    if (across->maximum() > 0) {
        m_slack.setLeft(std::max(0, -left));
        m_slack.setRight(std::max(0, left - across->maximum()));
    }
    updateScrollBars();
    down->setValue(top + m_slack.top());
    across->setValue(left + m_slack.left());
    if (!m_continuous)
        setCurrent(current);
    viewport()->update();
    Q_EMIT zoomChanged();
}

void PageView::setMatches(std::function<std::vector<Match>(int page)> matchesOn) {
    // The callback is asked again for each page on every paint.
    m_matchesOn = std::move(matchesOn);
    viewport()->update();
}

void PageView::setOverlay(Overlay overlay) {
    m_overlay = std::move(overlay);
    viewport()->update();
}

QRect PageView::viewRect(int page, const QRectF& mm) const {
    const double k = dotsPerMm();
    const QPoint origin(pageLeft() - horizontalScrollBar()->value(),
                        pageTop(page) - verticalScrollBar()->value());
    // mm on a page to viewport pixels, rounded outward to whole pixels.
    return QRectF(origin.x() + mm.left() * k, origin.y() + mm.top() * k, mm.width() * k, mm.height() * k)
        .toAlignedRect();
}

void PageView::setCurrentMatch(int page, QRectF rect) {
    m_matchPage = page;
    m_matchRect = rect;
    viewport()->update();
}

qint64 PageView::imageKilobytes() const {
    const QSize size = pageSize() * devicePixelRatioF();
    // Four bytes a pixel for Format_RGB32, at the device pixel ratio. For example, 794 × 1123 px
    // is about 3483 KB.
    return qint64(size.width()) * size.height() * 4 / 1024;
}

QImage PageView::pageImage(int index) {
    if (const QImage* kept = m_images.object(index))
        return *kept;
    const double k = dotsPerMm();
    const qreal ratio = devicePixelRatioF();
    const QSize size = pageSize();
    auto image = std::make_unique<QImage>(size * ratio, QImage::Format_RGB32);
    image->setDevicePixelRatio(ratio);
    // A new image's pixels are not initialized, so it is filled white first.
    image->fill(Qt::white);
    {
        QPainter painter(image.get());
        report::paintPage(painter, *m_document.page(index), k);
    }
    // The copy and the cost are taken before insert, which hands the image to the cache, and
    // QCache deletes an object at once when its cost exceeds the whole limit.
    const QImage result = *image;
    const auto kilobytes = image->sizeInBytes() / 1024;
    m_images.insert(index, image.release(), kilobytes);
    return result;
}

void PageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().dark());
    const int shown = shownCount();
    if (shown == 0)
        return;
    const QSize page = pageSize();
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    const int left = pageLeft() - horizontalScrollBar()->value();
    const double k = dotsPerMm();
    const int last = firstShown() + shown;
    // Starts at the page at the top of the scroll and stops at the first page starting below the
    // view. Pages outside the damaged rect are skipped.
    for (int index = pageIndexAt(top); index < last; ++index) {
        const int y = pageTop(index) - top;
        if (y >= bottom - top)
            break;
        const QRect area(QPoint(left, y), page);
        if (!area.intersects(event->rect()))
            continue;
        // The page covers this black rect but for its right and bottom strips, which form the
        // shadow.
        painter.fillRect(area.translated(kShadow, kShadow), Qt::black);
        // At 96 dpi an A4 page at 200 % makes an image of about 13,900 KB, which is kept. At 400 %
        // it is about 55,700 KB, so it is painted straight in, clipped to the exposed part.
        if (imageKilobytes() <= kLargestImageKilobytes) {
            painter.drawImage(area.topLeft(), pageImage(index));
        } else { // a page at a high zoom: only its part in view is drawn, each time
            painter.fillRect(area, Qt::white);
            painter.save();
            painter.setClipRect(area & event->rect());
            painter.translate(area.topLeft());
            report::paintPage(painter, *m_document.page(index), k);
            painter.restore();
        }
        // The overlay is drawn over the page, under the search marks, and gets the page's pixel
        // area and scale. save/restore keep its painter changes from reaching the next page.
        if (m_overlay) {
            painter.save();
            m_overlay(painter, index, area, k);
            painter.restore();
        }
        if (!m_matchesOn)
            continue;
        const auto scaledOnPage = [&](const QRectF& mm) {
            return QRectF(area.left() + mm.left() * k, area.top() + mm.top() * k, mm.width() * k,
                          mm.height() * k);
        };
        for (const Match& match : m_matchesOn(index))
            painter.fillRect(scaledOnPage(match.rect), QColor(255, 210, 0, 100));
        if (m_matchPage == index) {
            painter.fillRect(scaledOnPage(m_matchRect), QColor(255, 120, 0, 120));
            painter.setPen(QColor(200, 80, 0));
            painter.drawRect(scaledOnPage(m_matchRect));
        }
    }
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Under a fit the scale follows the viewport's size, so cached images and slack go and the
    // view returns to the current page's top. At a fixed zoom only the range changes.
    if (m_fit != Fit::None) {
        m_images.clear();
        m_slack = {};
        updateScrollBars();
        goToPage(m_current);
        Q_EMIT zoomChanged();
    } else {
        updateScrollBars();
    }
}

void PageView::wheelEvent(QWheelEvent* event) {
    // Each Ctrl+wheel event moves one zoom step around the mouse, whatever the size of its delta.
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        if (delta > 0)
            zoomIn(event->position().toPoint());
        else if (delta < 0)
            zoomOut(event->position().toPoint());
        event->accept();
        return;
    }
    // One page at a time: the wheel turns the page once the page's own scroll is at its end.
    const QScrollBar* bar = verticalScrollBar();
    const int delta = event->angleDelta().y();
    if (!m_continuous && delta < 0 && bar->value() == bar->maximum() &&
        m_current + 1 < m_document.pageCount()) {
        goToPage(m_current + 1);
        event->accept();
        return;
    }
    // Turning back lands at the bottom of the previous page, so scrolling up reads on.
    if (!m_continuous && delta > 0 && bar->value() == 0 && m_current > 0) {
        goToPage(m_current - 1);
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// Nothing is scrolled in place: every drawn place is worked out from the scroll values, so the
// whole viewport is repainted.
void PageView::scrollContentsBy(int, int) {
    viewport()->update();
    updateCurrentPage();
}

void PageView::pagesAdded(int first) {
    // A new run (the report made again into this window) replaces the pages from its first on.
    for (const int index : m_images.keys())
        if (index >= first)
            m_images.remove(index);
    updateScrollBars();
    viewport()->update();
    announcePage(); // the count in its name, and the first page's text
}

} // namespace yvo::preview
