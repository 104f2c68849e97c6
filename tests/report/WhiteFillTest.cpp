// When a text's white background is left out: only where it covers nothing drawn before it on its
// band, nor anything an earlier band reaches down with. Tables of places, no fonts or data.

#include "platform/report/WhiteFill.h"

#include <QColor>
#include <gtest/gtest.h>

using yvo::report::coversNothing;
using yvo::report::DrawItem;
using yvo::report::LineItem;
using yvo::report::ReadyBand;
using yvo::report::RectItem;
using yvo::report::TextRun;

namespace {

struct WhiteFillCase {
    const char* why;
    DrawItem before;   // drawn earlier on the band
    QRectF text;       // the text's rect, mm
    double reachBelow; // how far earlier bands reach into this one, mm
    bool coversNothing;
};

class WhiteFill : public testing::TestWithParam<WhiteFillCase> {};

TEST_P(WhiteFill, IsLeftOutOnlyWhereItHidesNothing) {
    const WhiteFillCase& c = GetParam();
    ReadyBand band;
    band.items.push_back(c.before);
    EXPECT_EQ(coversNothing(band, c.text, c.reachBelow), c.coversNothing) << c.why;
}

const QRectF kText(20, 2, 30, 4);

INSTANTIATE_TEST_SUITE_P(
    Cases, WhiteFill,
    testing::Values(
        WhiteFillCase{"a text far from another", TextRun{QRectF(60, 2, 10, 4)}, kText, 0, true},
        WhiteFillCase{"over another text", TextRun{QRectF(40, 3, 20, 4)}, kText, 0, false},
        WhiteFillCase{"within the margin of another text", TextRun{QRectF(50.3, 2, 10, 4)}, kText, 0, false},
        WhiteFillCase{"across a line", LineItem{QLineF(35, 0, 35, 10)}, kText, 0, false},
        WhiteFillCase{"beside a line", LineItem{QLineF(55, 0, 55, 10)}, kText, 0, true},
        WhiteFillCase{"inside a white box, clear of its outline",
                      RectItem{QRectF(10, 0, 50, 10), QColor(Qt::white), true}, kText, 0, true},
        WhiteFillCase{"inside a grey box", RectItem{QRectF(10, 0, 50, 10), QColor(Qt::lightGray), true},
                      kText, 0, false},
        WhiteFillCase{"on a box's outline", RectItem{QRectF(10, 0, 30, 10), QColor(Qt::white), true}, kText,
                      0, false},
        WhiteFillCase{"where an earlier band reaches down", TextRun{QRectF(60, 2, 10, 4)}, kText, 3, false}),
    [](const testing::TestParamInfo<WhiteFillCase>& info) { return "Case" + std::to_string(info.index); });

} // namespace
