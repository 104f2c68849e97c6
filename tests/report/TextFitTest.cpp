// The rules by which a text's lines sit in their rect, which the screen, the printer and the PDF
// share: alignment, fitting and clipping, as a table of cases.

#include "platform/report/TextFit.h"

#include <gtest/gtest.h>

using namespace yvo::report;

TEST(TextFit, AlignsALineFlushLeftRightOrCentred) {
    const QRectF rect(10, 5, 40, 6);
    struct Case {
        Qt::Alignment alignment;
        double width;
        double left;
    };
    const Case cases[] = {
        {Qt::AlignLeft, 12, 10},
        {Qt::AlignLeft | Qt::AlignVCenter, 12, 10},
        {Qt::AlignRight, 12, 38},
        {Qt::AlignRight | Qt::AlignVCenter, 12, 38},
        {Qt::AlignHCenter, 12, 24},
        {Qt::AlignCenter, 12, 24},
        {Qt::AlignRight, 50, 0},     // wider than the rect: it reaches out on the left
        {Qt::AlignHCenter, 50, 5},   // on both sides
        {Qt::AlignLeft, 50, 10},     // on the right
        {Qt::AlignRight | Qt::AlignHCenter, 12, 38}, // both asked: flush right
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(textFit::lineLeft(rect, c.width, c.alignment), c.left)
            << "alignment " << int(c.alignment) << ", width " << c.width;
}

TEST(TextFit, ClipsOnlyATextThatAsksForItAndDoesNotFit) {
    struct Case {
        const char* what;
        qsizetype lines;
        double lineHeight, height;
        double width, rectWidth, slack;
        bool fits;
    };
    const Case cases[] = {
        {"one line within", 1, 4.5, 6, 30, 40, 0, true},
        {"exactly as wide and high", 1, 6, 6, 40, 40, 0, true},
        {"three lines summing to the height but for rounding", 3, 2.0000001, 6.0000002, 10, 40, 0, true},
        {"one line too many", 2, 4.5, 6, 30, 40, 0, false},
        {"a line too wide", 1, 4.5, 6, 40.01, 40, 0, false},
        {"a line wider within the slack", 1, 4.5, 6, 40.0005, 40, 1e-3, true},
        {"a line wider past the slack", 1, 4.5, 6, 40.002, 40, 1e-3, false},
        {"no line", 0, 4.5, 0, 0, 40, 0, true},
    };
    for (const Case& c : cases) {
        const bool fits = textFit::heightFits(c.lines, c.lineHeight, c.height) &&
                          textFit::widthFits(c.width, c.rectWidth, c.slack);
        EXPECT_EQ(fits, c.fits) << c.what;
        EXPECT_EQ(textFit::clips(true, fits), !c.fits) << c.what;
        EXPECT_FALSE(textFit::clips(false, fits)) << c.what << ": a style without clipping never clips";
    }
}
