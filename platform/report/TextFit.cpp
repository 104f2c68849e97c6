/*
 * Pure helpers shared by the screen, print and PDF painters, so that all three place and clip text
 * by the same tests.
 */
#include "platform/report/TextFit.h"

namespace yvo::report::textFit {

double lineLeft(const QRectF& rect, double width, Qt::Alignment alignment) {
    if (alignment & Qt::AlignRight)
        return rect.right() - width;
    if (alignment & Qt::AlignHCenter)
        return rect.center().x() - width / 2;
    return rect.left();
}

bool heightFits(qsizetype lines, double lineHeight, double height) {
    return double(lines) * lineHeight <= height + 1e-6;
}

bool widthFits(double width, double rectWidth, double slack) {
    return width <= rectWidth + slack;
}

bool clips(bool styleClips, bool fits) {
    return styleClips && !fits;
}

} // namespace yvo::report::textFit
