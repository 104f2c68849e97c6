// Text measurement: the widths added up from a table of advances must be the widths the font's
// shaping gives, for every report font, or right-aligned amounts and wrapped names would move.
#include "platform/report/TextMetrics.h"

#include "platform/report/Report.h"

#include <QFontMetricsF>
#include <QImage>
#include <gtest/gtest.h>

using namespace yvo::report;

namespace {

// The reference resolution's device, as the layout measures on it.
QImage referenceDevice() {
    QImage device(1, 1, QImage::Format_ARGB32);
    const int dotsPerMeter = qRound(720 / 0.0254);
    device.setDotsPerMeterX(dotsPerMeter);
    device.setDotsPerMeterY(dotsPerMeter);
    return device;
}

const QString kTexts[] = {
    QStringLiteral("Aaron"),
    QStringLiteral("12,313"),
    QStringLiteral("-1,234.50"),
    QStringLiteral("Chloé Müller-Lüdenscheidt"),
    QStringLiteral("Ærø & Åse's Bakery, Inc."),
    QStringLiteral("  two  blanks "),
    QStringLiteral("Office Waffles fjord"), // 'f' starts ligatures: shaped whole
    QStringLiteral("soft\u00ADhyphen"),     // drawn only at a line's end
    QStringLiteral("Œuvre Ελληνικά"),       // beyond Latin-1
    QStringLiteral("tab\there"),
    QStringLiteral("AVAWAY To Ty"), // kerning pairs, kerning being off
    QString(),
};

} // namespace

TEST(TextMetrics, WidthsAreTheShapedWidthsInEveryReportFont) {
    const QImage device = referenceDevice();
    TextMetrics metrics;
    for (const QFont& font : {Report::makeFont(8), Report::makeFont(10, true), Report::makeFont(16, true)}) {
        FontMeasure& measure = metrics.font(font);
        const QFontMetricsF shaped(font, &device);
        for (const QString& text : kTexts) {
            SCOPED_TRACE(text.toStdString() + " in " + font.toString().toStdString());
            const double expected = shaped.horizontalAdvance(text) * 25.4 / 720;
            EXPECT_DOUBLE_EQ(measure.width(text), expected);
            EXPECT_DOUBLE_EQ(measure.width(text), expected); // the second time from what was kept
            if (measure.surelyFits(text, 40)) {
                EXPECT_LE(expected, 40);
            }
        }
    }
}

TEST(TextMetrics, WrapReportsTheWidestLine) {
    TextMetrics metrics;
    FontMeasure& measure = metrics.font(Report::makeFont(8));
    double widest = 0;
    const QStringList lines =
        measure.wrap(QStringLiteral("Greenleaf Architects and Surveyors\nLtd"), 25, &widest);
    ASSERT_GE(lines.size(), 3);
    double most = 0;
    for (const QString& line : lines) {
        EXPECT_LE(measure.width(line), 25);
        most = std::max(most, measure.width(line));
    }
    EXPECT_DOUBLE_EQ(widest, most);
}
