#pragma once
// The pages on screen: one below the other in a single vertical scroll (continuous) or one at a
// time, at a zoom in percent of the paper's real size or fitted to the window. Only the pages in
// view are drawn, each into an image at the screen's device pixel ratio, a few kept for scrolling
// back; at high zooms only the part of a page in view is drawn. Find matches are marked on the
// pages in view.

#include <QAbstractScrollArea>
#include <QCache>
#include <QImage>
#include <QMargins>
#include <QPainter>
#include <functional>
#include <vector>

namespace yvo::preview {

class Document;
struct Match;

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Fit { None, WholePage, PageWidth };
    // The zoom box's steps, percent.
    static const std::vector<int>& zoomSteps();

    explicit PageView(const Document& document, QWidget* parent = nullptr);

    int currentPage() const { return m_current; } // 0-based
    // Brings the top of the page into view and makes it the current page.
    void goToPage(int index);
    // Brings a point of a page (mm) near the top of the view, and its left edge into view.
    void showPoint(int index, QPointF mm);
    // The page under a point of the view and the point on it (mm); -1 when between pages.
    int pageAt(QPoint viewPoint, QPointF* mm = nullptr) const;

    bool continuous() const { return m_continuous; }
    void setContinuous(bool continuous);

    Fit fit() const { return m_fit; }
    void setFit(Fit fit);
    // The zoom in percent, whatever decided it.
    double zoom() const;
    // A fixed zoom, clamped to the steps' range, keeping the point at anchor (view coordinates) in
    // place; anchor outside the view keeps the view's centre.
    void setZoom(double percent, QPoint anchor = QPoint(-1, -1));
    void zoomIn(QPoint anchor = QPoint(-1, -1));
    void zoomOut(QPoint anchor = QPoint(-1, -1));

    // Where the find matches come from, and the match to mark as current (page -1 for none).
    void setMatches(std::function<std::vector<Match>(int page)> matchesOn);
    void setCurrentMatch(int page, QRectF rect);

    // Painted over each page in view after the page (links mark their rows so): the painter, the
    // page's index, its area in the viewport and the pixels per mm.
    using Overlay = std::function<void(QPainter&, int page, const QRect& area, double dotsPerMm)>;
    void setOverlay(Overlay overlay);
    // Where a rect of a page (mm) lies in the viewport now (it may lie outside it).
    QRect viewRect(int page, const QRectF& mm) const;

    // The image a page is drawn from at the present zoom (drawn now if it is not kept).
    QImage pageImage(int index);

    // For screen readers: "Page 3 of 12", and the current page's text in reading order.
    QString pageName() const;
    QString pageText() const;

Q_SIGNALS:
    void currentPageChanged(int index);
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void pagesAdded(int first);
    double dotsPerMm() const; // logical pixels per mm at the present zoom
    QSize pageSize() const;   // logical pixels
    int pageTop(int index) const;
    int pageLeft() const;
    int pageIndexAt(int y) const; // the page at scroll height y, perhaps past the last
    int firstShown() const;       // the first page of the scroll (the current one in single-page mode)
    int shownCount() const;
    void updateScrollBars();
    void updateCurrentPage();
    void applyZoom(double dotsPerMm, QPoint anchor);
    void setCurrent(int index);
    void announcePage();

    const Document& m_document;
    bool m_continuous = true;
    Fit m_fit = Fit::WholePage;
    double m_percent = 100;
    int m_current = 0;
    QMargins m_slack; // grey room beyond the scroll's ends that keeps a zoom's anchor under the mouse
    std::function<std::vector<Match>(int page)> m_matchesOn;
    Overlay m_overlay;
    int m_matchPage = -1;
    QRectF m_matchRect;
    qint64 imageKilobytes() const; // of one page's image at the present zoom
    QCache<int, QImage> m_images;  // drawn pages at the present zoom, by page index, cost in KB
};

} // namespace yvo::preview
