#pragma once
// The links of a report's rows in its preview (report::RowLinks): a row whose detail band has a
// link shows a pointing hand and a tooltip saying what it opens under the mouse, and opens it when
// clicked. From the keyboard, Tab and Shift+Tab in the page view step from link to link (then
// leave the view as usual), and Enter opens the focused one; the focused link is outlined and
// brought into view, and screen readers hear its text as the page view's description. Linked rows
// are marked by a thin bar in the left margin, off the printed content. A preview of a saved
// report has no links, so none of this is there.

#include <QObject>
#include <QPoint>
#include <QRectF>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace yvo::report {
class RowLinks;
}

namespace yvo::preview {

class Document;
class PageView;

class LinkControl : public QObject {
    Q_OBJECT
public:
    // Belongs to the view, whose pages it marks until both end.
    LinkControl(PageView& view, const Document& document, std::shared_ptr<report::RowLinks> links);

    // A link as found on a page: the row's number and its band's rect (mm).
    struct Link {
        int page = -1;
        int row = -1;
        QRectF rect;
    };
    // The link under a point of the view's viewport, if any.
    std::optional<Link> linkAt(QPoint viewPoint) const;
    // The links of a page, top down.
    std::vector<Link> linksOn(int page) const;
    std::optional<Link> focused() const { return m_focused; }
    // Moves the keyboard focus to the next (or previous) link, from the focused one or the current
    // page; false when there is none that way.
    bool focusNext(bool forward);
    void setFocused(std::optional<Link> link);
    // Opens a link's target; errors end in the error box.
    void follow(const Link& link);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintMarks(QPainter& painter, int page, const QRect& area, double dotsPerMm) const;

    PageView& m_view;
    const Document& m_document;
    std::shared_ptr<report::RowLinks> m_links;
    std::optional<Link> m_hovered;
    std::optional<Link> m_focused;
    QPoint m_pressed{-1, -1};
};

} // namespace yvo::preview
