#include "platform/report/WhiteFill.h"

#include <QColor>
#include <algorithm>

namespace yvo::report {

// A white background behind a text on a white band shows only where it covers something drawn
// before it: an earlier record of its band, within a margin, or a record of an earlier band that
// reaches below that band's bottom into this one.
bool coversNothing(const ReadyBand& ready, const QRectF& rect, double reachBelow) {
    constexpr double kMargin = 0.5; // mm, more than a thin line at the coarsest zoom
    const QRectF reach = rect.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    if (reach.top() < reachBelow)
        return false;
    const double left = reach.left(), right = reach.right(), top = reach.top(), bottom = reach.bottom();
    const auto overlapsLine = [&](double x1, double y1, double x2, double y2) {
        return std::min(x1, x2) <= right && std::max(x1, x2) >= left && std::min(y1, y2) <= bottom &&
               std::max(y1, y2) >= top;
    };
    const auto overlapsRect = [&](const QRectF& area) {
        return area.left() <= right && area.right() >= left && area.top() <= bottom && area.bottom() >= top;
    };
    static const QColor white(Qt::white);
    for (const DrawItem& item : ready.items) {
        if (const auto* box = std::get_if<RectItem>(&item)) {
            if (!overlapsRect(box->rect))
                continue;
            // Inside a white or unfilled box and clear of its outline, white covers white.
            if (!box->rect.contains(reach) || (box->fill && *box->fill != white))
                return false;
        } else if (const auto* line = std::get_if<LineItem>(&item)) {
            if (overlapsLine(line->line.x1(), line->line.y1(), line->line.x2(), line->line.y2()))
                return false;
        } else if (overlapsRect(std::get<TextRun>(item).rect)) {
            return false;
        }
    }
    return true;
}

} // namespace yvo::report
