#pragma once
// The rules by which a text run's lines sit in its rect, the same on screen, in print and in PDF
// (Painter.cpp, pdf/ContentStream.cpp): where a line starts by the style's alignment, when the
// lines fit their rect, and when a text is clipped to it. A text is clipped only when its style
// asks for it and it does not fit, so that a text that fits is never cut by rounding.

#include <QRectF>
#include <Qt>

namespace yvo::report::textFit {

// The left of a line of the given width in the rect: flush right, centred, or flush left.
double lineLeft(const QRectF& rect, double width, Qt::Alignment alignment);
// The lines, lineHeight apart, fit the height (with a little slack for sums of rounded heights).
bool heightFits(qsizetype lines, double lineHeight, double height);
// A line fits the width when it is no wider, up to slack (for a width measured in other units).
bool widthFits(double width, double rectWidth, double slack = 0);
// The text is clipped to its rect.
bool clips(bool styleClips, bool fits);

} // namespace yvo::report::textFit
