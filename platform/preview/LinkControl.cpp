/*
 * Makes report rows that have a RowLinks entry clickable and reachable by keyboard in the page
 * view. It filters events on the view's viewport (mouse moves for the hover cursor, tooltips,
 * press and release for clicks) and on the view itself (Tab and Backtab moving between links,
 * Return following the focused one), and paints its marks through the view's overlay callback.
 * Links are not stored: linksOn rebuilds a page's links from the document's decoded page each
 * time, so a hovered or focused link is identified by its page and row. Following goes through
 * ui::guarded on a shared copy of the links.
 */
#include "platform/preview/LinkControl.h"

#include "platform/preview/Document.h"
#include "platform/preview/PageView.h"
#include "platform/report/Page.h"
#include "platform/report/RowLinks.h"
#include "platform/ui/ErrorGuard.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace yvo::preview {

namespace {

// Used for the margin bars, the hover tint at alpha 40 and the focus frame.
const QColor kLinkColour(0x1a, 0x5f, 0xb4);

// Compares page and row only, not the rect; two empty optionals are equal, an empty and a full one
// are not.
bool sameLink(const std::optional<LinkControl::Link>& a, const std::optional<LinkControl::Link>& b) {
    return a.has_value() == b.has_value() && (!a || (a->page == b->page && a->row == b->row));
}

} // namespace

LinkControl::LinkControl(PageView& view, const Document& document, std::shared_ptr<report::RowLinks> links)
    : QObject(&view), m_view(view), m_document(document), m_links(std::move(links)) {
    // Mouse tracking delivers MouseMove without a button held, which the hover cursor needs.
    m_view.viewport()->setMouseTracking(true);
    m_view.viewport()->installEventFilter(this);
    // The viewport filter handles the mouse, this one keys and focus loss.
    m_view.installEventFilter(this);
    // The view calls this per page with the page's area in viewport pixels and k pixels per mm.
    m_view.setOverlay([this](QPainter& painter, int page, const QRect& area, double k) {
        paintMarks(painter, page, area, k);
    });
}

std::vector<LinkControl::Link> LinkControl::linksOn(int page) const {
    std::vector<Link> found;
    // Any index outside the document gives an empty list, so linkAt needs no check of its own.
    if (page < 0 || page >= m_document.pageCount())
        return found;
    const std::shared_ptr<const report::Page> shown = m_document.page(page);
    for (const report::RowBand& band : shown->rowBands)
        if (m_links->has(int(band.row)))
            found.push_back({page, int(band.row), shown->rowRect(band)});
    return found;
}

std::optional<LinkControl::Link> LinkControl::linkAt(QPoint viewPoint) const {
    QPointF mm;
    const int page = m_view.pageAt(viewPoint, &mm);
    // The first link in row-band order whose rect holds the point wins.
    for (const Link& link : linksOn(page))
        if (link.rect.contains(mm))
            return link;
    return std::nullopt;
}

bool LinkControl::focusNext(bool forward) {
    const int pages = m_document.pageCount();
    // Starts on the focused link's page, or on the current page when none is focused.
    int page = m_focused ? m_focused->page : m_view.currentPage();
    for (; page >= 0 && page < pages; page += forward ? 1 : -1) {
        std::vector<Link> links = linksOn(page);
        if (!forward)
            std::reverse(links.begin(), links.end());
        for (const Link& link : links) {
            // On another page any link counts; on the focused page only a later row forward or an
            // earlier one backward, e.g. focused row 7 with rows 5, 7, 9 going forward picks 9,
            // else the first link of the next page.
            const bool beyond = !m_focused || m_focused->page != page ||
                                (forward ? link.row > m_focused->row : link.row < m_focused->row);
            if (beyond) {
                setFocused(link);
                return true;
            }
        }
    }
    // No link left before the first page or after the last.
    return false;
}

void LinkControl::setFocused(std::optional<Link> link) {
    // The same page and row changes nothing, so no repaint and no accessibility event.
    if (sameLink(link, m_focused))
        return;
    m_focused = link;
    if (m_focused) {
        const QRect shown = m_view.viewRect(m_focused->page, m_focused->rect);
        // Scrolls only when the row is not wholly visible, to a point 20 mm above its top, clamped
        // at 0, so some context shows above it.
        if (!m_view.viewport()->rect().contains(shown))
            m_view.showPoint(m_focused->page,
                             QPointF(m_focused->rect.left(), std::max(0.0, m_focused->rect.top() - 20)));
    }
    const QString description = m_focused ? m_links->description(m_focused->row) : QString();
    m_view.setAccessibleDescription(description);
    // The description change is announced only while an accessibility client is active.
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(&m_view, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
    m_view.viewport()->update();
}

void LinkControl::follow(const Link& link) {
    // The links live while the command runs, even if this window closes meanwhile.
    const std::shared_ptr<report::RowLinks> links = m_links;
    // The local copy keeps the links alive through the call even if this control is destroyed
    // meanwhile.
    ui::guarded([&] { links->follow(link.row); });
}

bool LinkControl::eventFilter(QObject* watched, QEvent* event) {
    // A view being destroyed (it loses the focus on its way) is no longer a PageView: its events are
    // none of the links' business, and its PageView members are gone.
    if (!qobject_cast<PageView*>(static_cast<QObject*>(&m_view)))
        return false;
    if (watched == m_view.viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const std::optional<Link> link = linkAt(mouse->position().toPoint());
            // Cursor and repaint change only when the hovered link does, so moving within one row
            // repaints nothing.
            if (!sameLink(link, m_hovered)) {
                m_hovered = link;
                if (link)
                    m_view.viewport()->setCursor(Qt::PointingHandCursor);
                else
                    m_view.viewport()->unsetCursor();
                m_view.viewport()->update();
            }
            break;
        }
        case QEvent::Leave:
            // Clears the hover so its tint does not stay after the mouse leaves.
            m_hovered.reset();
            m_view.viewport()->unsetCursor();
            m_view.viewport()->update();
            break;
        case QEvent::ToolTip: {
            const auto* help = static_cast<QHelpEvent*>(event);
            if (const std::optional<Link> link = linkAt(help->pos())) {
                // The tooltip closes once the mouse leaves the link's rect in viewport pixels.
                QToolTip::showText(help->globalPos(), m_links->description(link->row), m_view.viewport(),
                                   m_view.viewRect(link->page, link->rect));
            } else {
                QToolTip::hideText();
                event->ignore();
            }
            // Consumed with or without a link, so the viewport gets no ToolTip event of its own.
            return true;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left press is remembered; (-1, -1) marks none.
            m_pressed = mouse->button() == Qt::LeftButton ? mouse->position().toPoint() : QPoint(-1, -1);
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            const bool click = mouse->button() == Qt::LeftButton && m_pressed != QPoint(-1, -1) &&
                               (at - m_pressed).manhattanLength() < 6;
            m_pressed = QPoint(-1, -1);
            if (!click)
                break;
            if (const std::optional<Link> link = linkAt(at)) {
                setFocused(link);
                follow(*link);
                // Consumed only when released over a link; other clicks reach the view.
                return true;
            }
            break;
        }
        default:
            break;
        }
        return false;
    }
    if (watched == &m_view && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Plain allows only Shift and the keypad flag, so Ctrl+Tab and the like go on to the view.
        const bool plain = !(key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            // Backtab, or Tab with Shift, goes backward.
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            if (focusNext(forward))
                return true;
            setFocused(std::nullopt); // past the last link the focus leaves the view as usual
            return false;
        }
        // Return is taken only while a link is focused; otherwise the view gets it.
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_focused) {
            follow(*m_focused);
            return true;
        }
    }
    if (watched == &m_view && event->type() == QEvent::FocusOut)
        m_view.viewport()->update();
    return false;
}

void LinkControl::paintMarks(QPainter& painter, int page, const QRect& area, double k) const {
    const auto onView = [&](const QRectF& mm) {
        // Millimetres to viewport pixels: with k = 4, the mm rect (10, 20, 150, 5) becomes (left +
        // 40, top + 80, 600, 20).
        return QRectF(area.left() + mm.left() * k, area.top() + mm.top() * k, mm.width() * k,
                      mm.height() * k);
    };
    const std::vector<Link> links = linksOn(page);
    if (links.empty())
        return;
    // The bars are filled without antialiasing, so their edges are not blurred.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const Link& link : links) {
        // The mark in the left margin, off the report's own content.
        const QRectF row = onView(link.rect);
        // The bar is 0.8 mm wide but at least 2 pixels, 3 mm inside the page's left edge but at
        // least 1 pixel, and 2 pixels shorter than the row: at k = 4 it is 3.2 pixels wide at left
        // + 12.
        const double bar = std::max(2.0, 0.8 * k);
        painter.fillRect(
            QRectF(area.left() + std::max(1.0, 3.0 * k), row.top() + 1, bar, std::max(1.0, row.height() - 2)),
            kLinkColour);
    }
    // The hover tint covers the whole row, only on the hovered link's page.
    if (m_hovered && m_hovered->page == page)
        painter.fillRect(onView(m_hovered->rect),
                         QColor(kLinkColour.red(), kLinkColour.green(), kLinkColour.blue(), 40));
    // The frame is drawn 1 pixel outside the row, and only while the view has the keyboard focus.
    if (m_focused && m_focused->page == page && m_view.hasFocus()) {
        QPen pen(kLinkColour, 2, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(onView(m_focused->rect).adjusted(-1, -1, 1, 1));
    }
}

} // namespace yvo::preview
