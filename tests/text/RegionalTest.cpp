/*
 * Checks the locale-dependent text helpers: fixed display masks, money, short dates with their
 * parser, long time formats, date-time text, and the DateTimeWriter that builds the same date-time
 * text piece by piece. Most groups are tables of named cases fed through value-parameterised gtest
 * suites, each run under a LocaleScope for the case's locale. Loops then sweep generated values or
 * every locale Qt has, comparing against a reference from another function: roundHalfAwayFromZero
 * with splitDecimal for masks, formatDateTime for the writer, and parseShortDate reading back what
 * formatShortDate wrote. caseName and PrintTo make both the test names and the failure output show
 * the case's name.
 */
#include "platform/text/Regional.h"
#include "platform/text/Rounding.h"

#include "tests/support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <stdexcept>

using yvo::test::LocaleScope;
using namespace yvo::text;

namespace {

// Non-finite inputs for the tables below; masks and money are expected to print them as readable
// words rather than throw.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Gives each instantiated test the case's name, so every name in a table must be unique and hold
// only letters, digits and underscores, as gtest requires of parameter names.
template <typename Case> std::string caseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// Failures name the case instead of dumping its bytes.
template <typename Case> void printCase(const Case& c, std::ostream* os) {
    *os << c.name;
}

// ---- Display masks ------------------------------------------------------------------------------

struct MaskCase {
    const char* name;
    const char* locale;
    const char* mask;
    double value;
    const char* expected; // UTF-8
};
// gtest finds this overload through argument-dependent lookup, because it sits in the same
// namespace as MaskCase.
void PrintTo(const MaskCase& c, std::ostream* os) {
    printCase(c, os);
}

class MaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskTest, Formats) {
    const MaskCase& c = GetParam();
    // The expected texts carry the case's locale separators (de_DE gives 1.235 where en_US gives
    // 1,235), so the locale is set for the length of each case.
    LocaleScope scope{QLocale(QString::fromLatin1(c.locale))};
    EXPECT_EQ(formatMask(c.value, QString::fromLatin1(c.mask)), QString::fromUtf8(c.expected));
}

const MaskCase kMaskCases[] = {
    // "#,": whole numbers, grouped, nothing for zero.
    {"Whole_Zero_IsEmpty", "en_US", "#,", 0.0, ""},
    {"Whole_NegativeZero_IsEmpty", "en_US", "#,", -0.0, ""},
    {"Whole_BelowHalf_IsEmpty", "en_US", "#,", 0.49, ""},
    {"Whole_BelowHalfNegative_IsEmpty", "en_US", "#,", -0.49, ""},
    {"Whole_Half_RoundsAway", "en_US", "#,", 0.5, "1"},
    {"Whole_NegativeHalf_RoundsAway", "en_US", "#,", -0.5, "-1"},
    {"Whole_TwoAndHalf_NotToEven", "en_US", "#,", 2.5, "3"},
    {"Whole_Grouped", "en_US", "#,", 1234.5, "1,235"},
    {"Whole_NegativeGrouped", "en_US", "#,", -1234.5, "-1,235"},
    {"Whole_CarryAddsGroup", "en_US", "#,", 999.5, "1,000"},
    {"Whole_Millions", "en_US", "#,", 1234567.0, "1,234,567"},
    {"Whole_LargeExact", "en_US", "#,", 1e15, "1,000,000,000,000,000"},
    {"Whole_German", "de_DE", "#,", 1234.5, "1.235"},
    {"Whole_French", "fr_FR", "#,", -1234567.0, "-1\u202f234\u202f567"},
    // "0.00": two decimals, no grouping.
    {"Fixed_Zero", "en_US", "0.00", 0.0, "0.00"},
    {"Fixed_NegativeZero", "en_US", "0.00", -0.0, "0.00"},
    {"Fixed_TinyNegative_NoMinusZero", "en_US", "0.00", -0.004, "0.00"},
    {"Fixed_Denormal", "en_US", "0.00", 5e-324, "0.00"},
    {"Fixed_ShortestFormHalf", "en_US", "0.00", 2.675, "2.68"},
    {"Fixed_ShortestFormHalfNegative", "en_US", "0.00", -2.675, "-2.68"},
    {"Fixed_OnePointZeroZeroFive", "en_US", "0.00", 1.005, "1.01"},
    {"Fixed_ExactHalf", "en_US", "0.00", 0.125, "0.13"},
    {"Fixed_JustBelowHalf", "en_US", "0.00", 0.994999, "0.99"},
    {"Fixed_CarryIntoWhole", "en_US", "0.00", 0.995, "1.00"},
    {"Fixed_NoGrouping", "en_US", "0.00", 1234.5, "1234.50"},
    {"Fixed_SumNoise", "en_US", "0.00", 0.1 + 0.2, "0.30"},
    {"Fixed_German", "de_DE", "0.00", 2.675, "2,68"},
    // "#,0.00": grouped, two decimals.
    {"Grouped_Example", "en_US", "#,0.00", 1234.5, "1,234.50"},
    {"Grouped_Millions", "en_US", "#,0.00", 1234567.891, "1,234,567.89"},
    {"Grouped_Negative", "en_US", "#,0.00", -20.0, "-20.00"},
    {"Grouped_Zero", "en_US", "#,0.00", 0.0, "0.00"},
    {"Grouped_CarryAddsGroup", "en_US", "#,0.00", 999999.995, "1,000,000.00"},
    {"Grouped_Hundred", "en_US", "#,0.00", 100.0, "100.00"},
    {"Grouped_German", "de_DE", "#,0.00", 1234567.891, "1.234.567,89"},
    {"Grouped_GermanNegative", "de_DE", "#,0.00", -20.0, "-20,00"},
    {"Grouped_FrenchNarrowNoBreakSpace", "fr_FR", "#,0.00", 1234567.891, "1\u202f234\u202f567,89"},
    {"Grouped_SwissApostrophe", "de_CH", "#,0.00", 1234.5, "1\u2019234.50"},
    // Values no report should see still print something readable.
    {"NonFinite_NaN", "en_US", "#,", kNaN, "NaN"},
    {"NonFinite_Infinity", "en_US", "0.00", kInf, "INF"},
    {"NonFinite_NegativeInfinity", "en_US", "#,0.00", -kInf, "-INF"},
};

// Runs MaskTest.Formats once per row of kMaskCases under the prefix Masks.
INSTANTIATE_TEST_SUITE_P(Masks, MaskTest, testing::ValuesIn(kMaskCases), caseName<MaskCase>);

TEST(MaskHugeValue, PrintsEveryDigitOfTheShortestForm) {
    // The shortest form of 1e300 is 1 followed by 300 zeros, which groups into a 1 and 100 blocks
    // of ,000. The digits come from that form, not from the binary value's full expansion.
    const QString whole = formatMask(1e300, u"#,");
    EXPECT_EQ(whole, QStringLiteral("1") + QStringLiteral(",000").repeated(100));
    EXPECT_EQ(formatMask(-1e300, u"0.00"), QStringLiteral("-1") + QString(300, u'0') + QStringLiteral(".00"));
    // The largest double has 309 integer digits. These take (309 - 1) / 3 = 102 group separators,
    // and .00 adds 3 characters, giving 414.
    EXPECT_EQ(formatMask(std::numeric_limits<double>::max(), u"#,0.00").size(), 309 + 102 + 3);
}

// Amounts below 10^12 take their cents from the value itself rather than from its shortest
// decimal form; the text must be the one that form rounds to, halves away from zero.
TEST(MaskAmounts, RoundAsTheShortestDecimalForm) {
    LocaleScope scope{QLocale(QStringLiteral("en_US"))};
    // Builds the reference text from the rounding helpers alone, without locale or grouping, so
    // both masks must agree with roundHalfAwayFromZero to two places.
    const auto expected = [](double value) {
        const RoundedDecimal rounded = roundHalfAwayFromZero(value, 2);
        const auto [whole, fraction] = splitDecimal(rounded, 2);
        return (rounded.negative ? QStringLiteral("-") : QString()) + whole + u'.' + fraction;
    };
    // Hand-picked edges: signed zeros and the smallest denormal, half-cent values that sit just
    // off their decimal in binary, the carries at 0.995 and 999999.995, and values on both sides
    // of 10^12, where the source of the cents changes.
    std::vector<double> values = {0.0, -0.0, 5e-324, -5e-324, 0.004999, 0.005, -0.005, 0.015,
                                  1.005, 2.675, -2.675, 1.115, 8.345, 0.995, 999999.995,
                                  1e12 - 0.005, 1e12 - 0.015, 999999999999.99, 1e12, 1e12 + 0.5,
                                  0x1p40 + 0.125, 123456789.125, 0.1 + 0.2, 1e-7, 4503599627370495.5};
    // Every half cent up to 100 and its neighbours, each side of zero.
    for (int halfCents = 1; halfCents < 20000; halfCents += 2) {
        // halfCents runs over the odd numbers 1 to 19999, so half steps through 0.005, 0.015 and
        // on up to 99.995.
        const double half = halfCents / 200.0;
        // Also tests the doubles just toward zero and just away from it, whose shortest forms are
        // no longer exact halves.
        for (const double v : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300)})
            values.insert(values.end(), {v, -v});
    }
    // Amounts of every size, in cents and a hair off them.
    std::mt19937_64 random(12345);
    for (int i = 0; i < 20000; ++i) {
        // scale is 10^k with k from 0 to 13, so v = cents / 100 * 10^k / 1000 reaches about 10^14,
        // well past 10^12. For example, 123456 cents with k = 5 gives 1234.56 * 100 = 123456.
        const double scale = std::pow(10.0, double(random() % 14));
        const double v = double(random() % 1000000) / 100.0 * scale / 1000.0;
        // Each amount brings its negation, its half cent above, the double just below that half,
        // and a nudge of one part in ten million.
        values.insert(values.end(), {v, -v, v + 0.005, std::nextafter(v + 0.005, 0.0), v * 1.0000001});
    }
    for (const double value : values) {
        // Hexfloat prints the failing double exactly, where decimal output could hide which
        // neighbour failed.
        ASSERT_EQ(formatMask(value, u"0.00"), expected(value)) << std::hexfloat << value;
        // The grouped mask must give the same digits once its en_US commas are removed.
        ASSERT_EQ(formatMask(value, u"#,0.00").remove(u','), expected(value)) << std::hexfloat << value;
    }
}

TEST(MaskUnknown, Throws) {
    // Matching is exact: a lone #, three decimals, a longer grouping pattern, a trailing blank and
    // the empty mask all throw std::invalid_argument.
    for (const char* mask : {"", "#", "0.000", "#,##0.00", "0.00 ", "%m"})
        EXPECT_THROW(formatMask(1.0, QString::fromLatin1(mask)), std::invalid_argument) << mask;
}

// ---- Short dates --------------------------------------------------------------------------------

struct ShortDateCase {
    const char* name;
    const char* locale;
    const char* format;
    QDate date;
    const char* text;
};
void PrintTo(const ShortDateCase& c, std::ostream* os) {
    printCase(c, os);
}

class ShortDateTest : public testing::TestWithParam<ShortDateCase> {};

TEST_P(ShortDateTest, FormatsAndReadsBack) {
    const ShortDateCase& c = GetParam();
    LocaleScope scope{QLocale(QString::fromLatin1(c.locale))};
    // The short date pattern always has a four-digit year, including in locales whose case names
    // say it was widened from two digits.
    EXPECT_EQ(shortDateFormat(), QString::fromUtf8(c.format));
    EXPECT_EQ(formatShortDate(c.date), QString::fromUtf8(c.text));
    // Reading back the text just written must give the same date, which ties the parser to the
    // formatter in each locale.
    EXPECT_EQ(parseShortDate(QString::fromUtf8(c.text)), c.date);
}

// Years far from the present, such as 1900 and 2050, and the extremes 100 and 9999 must print in
// full, with 100 padded to 0100.
const ShortDateCase kShortDateCases[] = {
    {"US_TwoDigitYearWidened", "en_US", "M/d/yyyy", QDate(2024, 3, 1), "3/1/2024"},
    {"US_TwoDigitMonthAndDay", "en_US", "M/d/yyyy", QDate(1999, 12, 31), "12/31/1999"},
    {"US_LeapDay", "en_US", "M/d/yyyy", QDate(2000, 2, 29), "2/29/2000"},
    {"US_OutsideTheWindow", "en_US", "M/d/yyyy", QDate(2050, 1, 1), "1/1/2050"},
    {"US_EarlyYearPadded", "en_US", "M/d/yyyy", QDate(100, 1, 1), "1/1/0100"},
    {"US_LastDay", "en_US", "M/d/yyyy", QDate(9999, 12, 31), "12/31/9999"},
    {"German_TwoDigitYearWidened", "de_DE", "dd.MM.yyyy", QDate(2024, 3, 1), "01.03.2024"},
    {"German_BeforeTheWindow", "de_DE", "dd.MM.yyyy", QDate(1900, 1, 1), "01.01.1900"},
    {"British_FourDigitsAlready", "en_GB", "dd/MM/yyyy", QDate(2024, 3, 1), "01/03/2024"},
    {"Korean_YearFirst", "ko_KR", "yyyy. M. d.", QDate(2024, 3, 1), "2024. 3. 1."},
    {"C_MonthName", "C", "d MMM yyyy", QDate(2024, 3, 1), "1 Mar 2024"},
};

INSTANTIATE_TEST_SUITE_P(ShortDates, ShortDateTest, testing::ValuesIn(kShortDateCases),
                         caseName<ShortDateCase>);

struct ParseCase {
    const char* name;
    const char* locale;
    const char* text;
    QDate expected; // invalid: the text is no date
};
void PrintTo(const ParseCase& c, std::ostream* os) {
    printCase(c, os);
}

class ParseShortDateTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseShortDateTest, Reads) {
    const ParseCase& c = GetParam();
    LocaleScope scope{QLocale(QString::fromLatin1(c.locale))};
    const std::optional<QDate> parsed = parseShortDate(QString::fromUtf8(c.text));
    // An invalid expected date means the text must be refused. On failure, the message shows the
    // date that was wrongly read, in ISO form.
    if (c.expected.isValid())
        EXPECT_EQ(parsed, c.expected);
    else
        EXPECT_EQ(parsed, std::nullopt) << parsed.value_or(QDate()).toString(Qt::ISODate).toStdString();
}

// A two-digit year is read only where it is the locale's own short form: en_GB already writes four
// digits, so 01/03/24 is refused there. Otherwise the text must match the locale's pattern
// exactly: its separators, nothing after it, a year of two or four digits, and a day that exists.
const ParseCase kParseCases[] = {
    // The locale's own two-digit form, in the window 1950-2049.
    {"TwoDigits_Recent", "en_US", "3/1/24", QDate(2024, 3, 1)},
    {"TwoDigits_WindowTop", "en_US", "12/31/49", QDate(2049, 12, 31)},
    {"TwoDigits_WindowBottom", "en_US", "1/1/50", QDate(1950, 1, 1)},
    {"TwoDigits_LeapDayOf2000", "en_US", "2/29/00", QDate(2000, 2, 29)},
    {"TwoDigits_German", "de_DE", "01.03.24", QDate(2024, 3, 1)},
    {"TwoDigits_NotAFormOfBritish", "en_GB", "01/03/24", QDate()},
    // Leniency that cannot be misread.
    {"LeadingZeros", "en_US", "03/01/2024", QDate(2024, 3, 1)},
    {"SingleDigitsInGerman", "de_DE", "1.3.2024", QDate(2024, 3, 1)},
    {"SurroundingBlanks", "en_US", "  3/1/2024 ", QDate(2024, 3, 1)},
    {"MonthNameIgnoresCase", "C", "1 mAR 2024", QDate(2024, 3, 1)},
    // No dates.
    {"Empty", "en_US", "", QDate()},
    {"Blanks", "en_US", "   ", QDate()},
    {"Words", "en_US", "junk", QDate()},
    {"MonthThirteen", "en_US", "13/1/2024", QDate()},
    {"MonthZero", "en_US", "0/1/2024", QDate()},
    {"NoSuchDay", "en_US", "2/30/2024", QDate()},
    {"NoLeapDay", "en_US", "2/29/2023", QDate()},
    {"YearZero", "en_US", "1/1/0000", QDate()},
    {"TrailingText", "en_US", "3/1/2024x", QDate()},
    {"TimeAfterDate", "en_US", "3/1/2024 10:00", QDate()},
    {"OtherSeparator", "en_US", "3-1-2024", QDate()},
    {"ThreeDigitYear", "en_US", "3/1/202", QDate()},
    {"FiveDigitYear", "en_US", "3/1/20245", QDate()},
    {"OneDigitYear", "en_US", "3/1/4", QDate()},
    {"ThreeDigitDay", "en_US", "3/001/2024", QDate()},
    {"MissingYear", "en_US", "3/1/", QDate()},
    {"OnlySeparators", "en_US", "//", QDate()},
    {"HugeNumber", "en_US", "99999999999999999999/1/2024", QDate()},
    {"GermanTextInUS", "en_US", "01.03.2024", QDate()},
    {"UnknownMonthName", "C", "1 Mrz 2024", QDate()},
    {"Emoji", "en_US", "\U0001F600/1/2024", QDate()},
};

INSTANTIATE_TEST_SUITE_P(Texts, ParseShortDateTest, testing::ValuesIn(kParseCases), caseName<ParseCase>);

TEST(ShortDateRoundTrip, EveryLocaleReadsBackWhatItWrote) {
    // Two-digit-year locales, four-digit ones, names of months, native digits with direction marks.
    for (const char* name : {"en_US", "de_DE", "en_GB", "ko_KR", "fr_FR", "ar_EG", "C"}) {
        LocaleScope scope{QLocale(QString::fromLatin1(name))};
        // Steps 13 days at a time from 1800 to 2199, so the day of the month keeps changing and
        // most years fall outside 1950-2049, the only years a two-digit form can carry.
        for (QDate date(1800, 1, 1); date.year() < 2200; date = date.addDays(13))
            ASSERT_EQ(parseShortDate(formatShortDate(date)), date)
                << name << " " << formatShortDate(date).toStdString();
    }
}

TEST(ShortDateInvalid, FormatsAsEmptyText) {
    // An invalid date is written as empty text, not as a placeholder.
    EXPECT_EQ(formatShortDate(QDate()), QString());
}

TEST(ParseShortDateJunk, NeverCrashes) {
    // Lone surrogates, control characters, every prefix of a valid text.
    const QString valid = QStringLiteral("12/31/1999");
    // Every proper prefix of the valid text, from empty up to 12/31/199, must be refused.
    for (qsizetype n = 0; n < valid.size(); ++n) {
        if (n == 8) // "12/31/19", the two-digit form of 2019-12-31
            continue;
        EXPECT_EQ(parseShortDate(valid.left(n)), std::nullopt) << n;
    }
    // A quote is in the set because Qt date patterns use it to mark literal text.
    const QChar odd[] = {QChar(0xD800), QChar(0xDFFF), QChar(0), QChar(u'\''), QChar(0xFFFF)};
    EXPECT_EQ(parseShortDate(QStringView(odd, std::size(odd))), std::nullopt);
    // A run of 100000 nines must be refused like any other text that is not a date.
    EXPECT_EQ(parseShortDate(QString(100000, u'9')), std::nullopt);
}

// ---- Times --------------------------------------------------------------------------------------

struct TimeFormatCase {
    const char* name;
    const char* locale;
    const char* expected;
};
void PrintTo(const TimeFormatCase& c, std::ostream* os) {
    printCase(c, os);
}

class LongTimeFormatTest : public testing::TestWithParam<TimeFormatCase> {};

TEST_P(LongTimeFormatTest, DropsTheTimeZone) {
    const TimeFormatCase& c = GetParam();
    LocaleScope scope{QLocale(QString::fromLatin1(c.locale))};
    EXPECT_EQ(longTimeFormat(), QString::fromUtf8(c.expected));
}

// Expected patterns are the locale's long time format with its time-zone part removed, wherever
// the locale puts that part: at the end, in front or in brackets. Quoted literal letters such as
// 'h' stay.
const TimeFormatCase kTimeFormatCases[] = {
    {"US_ZoneAtTheEnd", "en_US", "h:mm:ss AP"},
    {"German", "de_DE", "HH:mm:ss"},
    {"Chinese_ZoneInFront", "zh_CN", "HH:mm:ss"},
    {"Persian_ZoneInBrackets", "fa_IR", "H:mm:ss"},
    {"CanadianFrench_QuotedLettersKept", "fr_CA", "HH 'h' mm 'min' ss 's'"},
};

INSTANTIATE_TEST_SUITE_P(Locales, LongTimeFormatTest, testing::ValuesIn(kTimeFormatCases),
                         caseName<TimeFormatCase>);

struct DateTimeCase {
    const char* name;
    const char* locale;
    QDateTime value;
    const char* expected;
};
void PrintTo(const DateTimeCase& c, std::ostream* os) {
    printCase(c, os);
}

class FormatDateTimeTest : public testing::TestWithParam<DateTimeCase> {};

TEST_P(FormatDateTimeTest, ShowsTheTimeUnlessMidnight) {
    const DateTimeCase& c = GetParam();
    LocaleScope scope{QLocale(QString::fromLatin1(c.locale))};
    EXPECT_EQ(formatDateTime(c.value), QString::fromUtf8(c.expected));
}

// A time of exactly midnight leaves the date alone, while one millisecond later the full time
// appears, to the second. Date and time are joined by a single space, and an invalid value gives
// empty text.
const DateTimeCase kDateTimeCases[] = {
    {"Midnight_DateAlone", "en_US", QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC), "3/1/2024"},
    {"Afternoon", "en_US", QDateTime(QDate(2024, 3, 1), QTime(13, 5, 7), Qt::UTC), "3/1/2024 1:05:07 PM"},
    {"OneMillisecondPastMidnight", "en_US", QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0, 1), Qt::UTC),
     "3/1/2024 12:00:00 AM"},
    {"German", "de_DE", QDateTime(QDate(2024, 3, 1), QTime(14, 30), Qt::UTC), "01.03.2024 14:30:00"},
    {"GermanMidnight", "de_DE", QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC), "01.03.2024"},
    {"Invalid_Empty", "en_US", QDateTime(), ""},
};

INSTANTIATE_TEST_SUITE_P(Values, FormatDateTimeTest, testing::ValuesIn(kDateTimeCases),
                         caseName<DateTimeCase>);

// The writer makes its time texts itself where it can: they must be the locale's, in every locale,
// at every hour and with the day's text it kept.
TEST(DateTimeWriterInEveryLocale, WritesWhatFormatDateTimeWrites) {
    // The edges are midnight, one millisecond past it, noon and the last millisecond of the day.
    // The loop adds one time per hour with varied fields; hour 5 gives 5:35:55.015.
    std::vector<QTime> times = {QTime(0, 0), QTime(0, 0, 0, 1), QTime(0, 0, 1), QTime(12, 0), QTime(23, 59, 59, 999)};
    for (int hour = 0; hour < 24; ++hour)
        times.push_back(QTime(hour, hour * 7 % 60, hour * 11 % 60, hour * 3));
    // The days include years 100 and 9999, the ends of the date range.
    const QDate days[] = {QDate(2024, 12, 31), QDate(100, 1, 1), QDate(2024, 12, 31), QDate(9999, 12, 31)};
    // Passing Any for language, script and territory walks every locale Qt has.
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        LocaleScope scope{locale};
        // One writer serves every day and time of a locale, so nothing it keeps between calls may
        // change the next text.
        DateTimeWriter writer;
        for (const QDate day : days)
            for (const QTime time : times) {
                // The x prefix shows that appendTo adds to existing text instead of replacing it.
                QString written = QStringLiteral("x");
                // The writer takes the day as a Julian day number and the time as milliseconds
                // since midnight.
                writer.appendTo(written, day.toJulianDay(), time.msecsSinceStartOfDay());
                ASSERT_EQ(written, u'x' + formatDateTime(QDateTime(day, time, Qt::UTC)))
                    << locale.name().toStdString() << " " << time.toString().toStdString();
            }
    }
}

// ---- Money --------------------------------------------------------------------------------------

struct MoneyCase {
    const char* name;
    const char* locale;
    double amount;
    const char* expected;
};
void PrintTo(const MoneyCase& c, std::ostream* os) {
    printCase(c, os);
}

class MoneyTest : public testing::TestWithParam<MoneyCase> {};

TEST_P(MoneyTest, Formats) {
    const MoneyCase& c = GetParam();
    LocaleScope scope{QLocale(QString::fromLatin1(c.locale))};
    EXPECT_EQ(formatMoney(c.amount), QString::fromUtf8(c.expected));
}

const MoneyCase kMoneyCases[] = {
    {"US_Income", "en_US", 1500.0, "$1,500.00"},
    {"US_Expense", "en_US", 250.5, "$250.50"},
    {"US_Difference", "en_US", 1500.0 - 250.5, "$1,249.50"},
    {"US_NegativePattern", "en_US", 250.5 - 1500.0, "($1,249.50)"},
    {"US_Zero", "en_US", 0.0, "$0.00"},
    {"US_TinyNegative_NotNegative", "en_US", -0.001, "$0.00"},
    {"US_NegativeZero", "en_US", -0.0, "$0.00"},
    {"US_HalfCentRoundsAway", "en_US", 2.675, "$2.68"},
    {"German", "de_DE", 1500.0, "1.500,00\u00a0€"},
    {"German_Negative", "de_DE", -250.5, "-250,50\u00a0€"},
    {"Japanese_NoCurrencyDecimals", "ja_JP", 1500.5, "￥1,501"},
    {"Japanese_RoundsToZero", "ja_JP", -0.4, "￥0"},
    {"NonFinite", "en_US", kNaN, "NaN"},
};

INSTANTIATE_TEST_SUITE_P(Amounts, MoneyTest, testing::ValuesIn(kMoneyCases), caseName<MoneyCase>);

TEST(MoneyHugeAmount, KeepsItsDigits) {
    // Huge amounts keep all their digits. The most negative double begins 179,769 and still takes
    // the negative parentheses.
    EXPECT_TRUE(formatMoney(1e300).startsWith(QStringLiteral("$1,000,000,")));
    EXPECT_TRUE(formatMoney(-std::numeric_limits<double>::max()).startsWith(QStringLiteral("($179,769,")));
}

// ---- Every locale --------------------------------------------------------------------------------

struct PrintedCase {
    const char* name;
    const char* locale;
    const char* money; // 1234567.891 in the currency format, UTF-8
    const char* date;  // 1 March 2024
};
void PrintTo(const PrintedCase& c, std::ostream* os) {
    printCase(c, os);
}

class PrintedTest : public testing::TestWithParam<PrintedCase> {};

TEST_P(PrintedTest, UsesTheLocalesSeparatorsSymbolAndPatternWithDigitsZeroToNine) {
    const PrintedCase& c = GetParam();
    LocaleScope scope{QLocale(QString::fromLatin1(c.locale))};
    // The amount 1234567.891 shows .89 in currencies with decimals and rounds to 1,234,568 in
    // currencies without them.
    EXPECT_EQ(formatMoney(1234567.891), QString::fromUtf8(c.money));
    EXPECT_EQ(formatShortDate(QDate(2024, 3, 1)), QString::fromUtf8(c.date));
    EXPECT_EQ(parseShortDate(QString::fromUtf8(c.date)), QDate(2024, 3, 1));
}

// A right-to-left word stands in an isolate, U+2067 ... U+2069, so that it never carries the numbers
// around it along.
const PrintedCase kPrintedCases[] = {
    {"US", "en_US", "$1,234,567.89", "3/1/2024"},
    {"German", "de_DE", "1.234.567,89\u00a0€", "01.03.2024"},
    {"Swiss_ApostropheGroups", "de_CH", "1\u2019234\u2019567.89\u00a0CHF", "01.03.2024"},
    {"Japanese_NoCurrencyDecimals", "ja_JP", "￥1,234,568", "2024/03/01"},
    {"ArabicEgypt_ArabicSeparatorsNoMarks", "ar_EG", "1\u066c234\u066c567\u066b89\u00a0\u2067ج.م.\u2069",
     "1/3/2024"},
    {"Persian_SymbolFirst", "fa_IR", "\u2067ریال\u2069\u00a01\u066c234\u066c568", "2024/3/1"},
    {"Marathi_IndianGroupsRupee", "mr_IN", "₹12,34,567.89", "1/3/2024"},
    {"Nepali_DevanagariSymbol", "ne_NP", "नेरू\u00a012,34,567.89", "2024/3/1"},
    {"Burmese_NoCurrencyDecimals", "my_MM", "K\u00a01,234,568", "01-03-2024"},
    {"Dzongkha", "dz_BT", "Nu.12,34,567.89", "2024-03-01"},
};

INSTANTIATE_TEST_SUITE_P(Locales, PrintedTest, testing::ValuesIn(kPrintedCases), caseName<PrintedCase>);

TEST(PrintedInEveryLocale, DigitsAreZeroToNineAndDatesReadBack) {
    const QDateTime afternoon(QDate(2024, 12, 31), QTime(13, 5, 7), Qt::UTC);
    // True when the text holds any decimal digit other than ASCII 0-9. Converting to UCS-4 lets a
    // digit outside the Basic Multilingual Plane count as one code point.
    const auto nativeDigit = [](const QString& text) {
        for (const char32_t c : text.toUcs4())
            if (QChar::category(c) == QChar::Number_DecimalDigit && (c < U'0' || c > U'9'))
                return true;
        return false;
    };
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        LocaleScope scope{locale};
        // A negative amount, a grouped mask and a date-time cover the number and time texts a
        // report prints.
        const QString texts[] = {formatMoney(-1234567.891), formatMask(-1234.5, u"#,0.00"),
                                 formatDateTime(afternoon)};
        for (const QString& text : texts)
            EXPECT_FALSE(nativeDigit(text)) << locale.name().toStdString() << " " << text.toStdString();
        // The short date of each locale must also read back to the same day.
        EXPECT_EQ(parseShortDate(formatShortDate(afternoon.date())), afternoon.date())
            << locale.name().toStdString() << " " << formatShortDate(afternoon.date()).toStdString();
    }
}

} // namespace
