// The totals line in locales of other scripts and directions, as the report prints it: its text, the
// order in which it reads on the page and a glyph for every character in the report's font.
#include "app/ReportPreparation.h"
#include "platform/report/Report.h"
#include "platform/text/Regional.h"
#include "tests/support/TestSupport.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <gtest/gtest.h>

using yvo::app::netIncomeLine;

namespace {

constexpr char16_t kRightToLeftIsolate = u'\u2067';
constexpr char16_t kPopIsolate = u'\u2069';

// One line of text in the report's font, left to right as the report draws it.
struct LaidOut {
    QTextLayout layout;
    explicit LaidOut(const QString& text) : layout(text, yvo::report::Report::makeFont(10)) {
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
    }
};

// The characters outside right-to-left words stand from left to right in the order they are written.
void expectReadsLeftToRight(const QString& text, const char* why) {
    const LaidOut laidOut(text);
    const QTextLine line = laidOut.layout.lineAt(0);
    qreal previous = -1;
    int isolated = 0;
    for (int at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c == kRightToLeftIsolate)
            ++isolated;
        else if (c == kPopIsolate)
            --isolated;
        if (isolated > 0 || c.category() == QChar::Other_Format)
            continue;
        const qreal x = line.cursorToX(at);
        EXPECT_GE(x, previous) << why << ": character " << at << " of " << text.toStdString();
        previous = x;
    }
}

// The glyphs of the laid-out text that are a font's missing-glyph box.
int missingGlyphs(const QString& text) {
    const LaidOut laidOut(text);
    int missing = 0;
    for (const QGlyphRun& run : laidOut.layout.glyphRuns())
        for (const quint32 glyph : run.glyphIndexes())
            missing += glyph == 0;
    return missing;
}

TEST(NetIncomeLine, ReadsLeftToRightWithAGlyphForEveryCharacterInEveryLocale) {
    struct Case {
        const char* locale;
        const char* line; // income 1500, expense 250.5; UTF-8
    };
    const Case cases[] = {
        {"en_US", "Net Income : $1,500.00 - $250.50 = $1,249.50"},
        {"de_DE", "Net Income : 1.500,00\u00a0€ - 250,50\u00a0€ = 1.249,50\u00a0€"},
        {"de_CH", "Net Income : 1\u2019500.00\u00a0CHF - 250.50\u00a0CHF = 1\u2019249.50\u00a0CHF"},
        {"ja_JP", "Net Income : ￥1,500 - ￥251 = ￥1,250"},
        {"ar_EG",
         "Net Income : 1\u066c500\u066b00\u00a0\u2067ج.م.\u2069 - 250\u066b50\u00a0\u2067ج.م.\u2069 = "
         "1\u066c249\u066b50\u00a0\u2067ج.م.\u2069"},
        {"fa_IR", "Net Income : \u2067ریال\u2069\u00a01\u066c500 - \u2067ریال\u2069\u00a0251 = "
                  "\u2067ریال\u2069\u00a01\u066c250"},
        {"mr_IN", "Net Income : ₹1,500.00 - ₹250.50 = ₹1,249.50"},
        {"ne_NP", "Net Income : नेरू\u00a01,500.00 - नेरू\u00a0250.50 = नेरू\u00a01,249.50"},
        {"my_MM", "Net Income : K\u00a01,500 - K\u00a0251 = K\u00a01,250"},
        {"dz_BT", "Net Income : Nu.1,500.00 - Nu.250.50 = Nu.1,249.50"},
    };
    for (const Case& c : cases) {
        yvo::test::LocaleScope scope{QLocale(QString::fromLatin1(c.locale))};
        const QString line = netIncomeLine(1500, 250.5);
        EXPECT_EQ(line, QString::fromUtf8(c.line)) << c.locale;
        expectReadsLeftToRight(line, c.locale);
        EXPECT_EQ(missingGlyphs(line), 0) << c.locale << ": " << line.toStdString();
        // The dates of the caption above it.
        const QString date = yvo::text::formatShortDate(QDate(2024, 3, 1));
        EXPECT_EQ(missingGlyphs(date), 0) << c.locale << ": " << date.toStdString();
    }
    // A character no font has shows as a box: the check above can fail.
    EXPECT_EQ(missingGlyphs(QString(QChar(0xE000))), 1);
}

TEST(RegionalFormats, EveryLocalesAmountsAndDatesHaveAGlyphForEveryCharacter) {
    const QDateTime afternoon(QDate(2024, 3, 1), QTime(13, 5, 7), Qt::UTC);
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        yvo::test::LocaleScope scope{locale};
        const QString text = netIncomeLine(1234.5, 250) + u' ' + yvo::text::formatDateTime(afternoon) + u' ' +
                             yvo::text::formatMask(-1234.5, u"#,0.00");
        EXPECT_EQ(missingGlyphs(text), 0) << locale.name().toStdString() << ": " << text.toStdString();
    }
}

} // namespace
