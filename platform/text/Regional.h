#pragma once
// Regional formats: how dates, times and amounts are written and read.
// Every function reads the default QLocale(): the user's locale, or the one a test or tool set with
// QLocale::setDefault(). Two-digit years of a locale's short format are widened to four digits, so a
// date written here and read back never changes century.
// Text is written as it is printed: the locale's separators, symbols, names and patterns, but digits
// 0-9 in every locale, none of the locale's direction marks, and each right-to-left word (a currency
// symbol, a month name) in a right-to-left isolate (U+2067 ... U+2069), so that the text and a line
// built around it read from left to right in the order written.
// Dates and times are written and read in RegionalDates.cpp, amounts and masks in RegionalNumbers.cpp;
// the printed text's digits and bidi rules are PrintedText.h's, its rounding Rounding.h's.

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace yvo::text {

// The locale's short date format with a four-digit year ("M/d/yyyy" for en_US, "dd.MM.yyyy" for de_DE),
// without direction marks ("d/M/yyyy" for ar_EG).
QString shortDateFormat();
// Empty for an invalid date.
QString formatShortDate(QDate date);
// Reads a date written in shortDateFormat(); also accepts the locale's own two-digit-year form
// (read in the century window 1950-2049: 50..99 are 1950..1999, 00..49 are 2000..2049). Fields and
// separators come in the format's order and nothing else may follow; day and month take one or two
// digits of any script, month and day names match ignoring case, blanks around the whole text and
// direction marks are ignored.
// Empty when the text is no date.
std::optional<QDate> parseShortDate(QStringView text);

// The locale's long time format without a time zone ("h:mm:ss AP" for en_US).
QString longTimeFormat();

// A date-time value as shown without a mask: the short date, then a blank and the long time
// when the time of day is not midnight. Empty for an invalid value.
QString formatDateTime(const QDateTime& value);

// formatDateTime() for many values: the locale's patterns read once, each day's text kept (up to a
// bound), and the time of day written from the pattern's fields where the pattern is one this class
// writes as the locale would (tried on a time of each hour, minute and second when it is made;
// otherwise the locale writes it).
class DateTimeWriter {
public:
    DateTimeWriter();
    DateTimeWriter(const DateTimeWriter&) = delete;
    DateTimeWriter& operator=(const DateTimeWriter&) = delete;

    // Appends formatDateTime() of the day (its Julian day number) at the time of day (milliseconds
    // since midnight, below 86,400,000) to out.
    void appendTo(QString& out, qint64 julianDay, int msecsOfDay);

private:
    // One piece of the long time pattern.
    struct TimePiece {
        enum Kind { Text, Hour12, Hour24, Minute, Second, AmPm };
        Kind kind = Text;
        int digits = 1;   // of a number: 2 pads with a zero
        QString text;     // a literal; for AmPm the morning's text
        QString pmText;   // for AmPm
    };
    // Reads the long time pattern into pieces; false when it has a field they do not cover.
    bool readTimePattern();
    // Appends a blank and the time's text from the pieces.
    void appendTime(QString& out, QTime time) const;
    QString localeTimeText(QTime time) const;

    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
    std::vector<TimePiece> m_pieces;
    bool m_writesTime = false; // the pieces write the time as the locale does
    QHash<qint64, QString> m_days;
};

// "%m": the locale's currency format (symbol and its place, separators, currency decimals,
// the pattern for negative amounts). The amount is first rounded to the currency decimals, halves
// away from zero as in formatMask(), so an amount that rounds to zero never shows as negative.
QString formatMoney(double amount);

// Display masks of the report engine: "#," (whole number, grouped, empty when it rounds to 0),
// "0.00" (two decimals, no grouping) and "#,0.00" (grouped, two decimals). Halves round away
// from zero on the value's shortest decimal form (so 2.675 gives 2.68). The locale's separators
// are used, with digits 0-9, a leading "-" for a negative result (never "-0") and groups of three.
// NaN prints as "NaN", infinities as "INF" and "-INF" (formatMoney() too).
// An unknown mask throws std::invalid_argument.
QString formatMask(double value, QStringView mask);

// A display mask of formatMask() with the locale's separators read once, for formatting many values.
class NumberMask {
public:
    explicit NumberMask(QStringView mask); // throws std::invalid_argument for an unknown mask
    QString format(double value) const;    // formatMask(value, mask)
    // Appends format(value) to out.
    void appendTo(QString& out, double value) const;

private:
    void appendDigits(QString& out, unsigned long long scaled, bool negative) const;

    int m_decimals = 0;
    bool m_grouped = false;
    bool m_printWhole = false; // the separators need the whole text made printable
    QString m_point;
    QString m_groupSeparator;
};

} // namespace yvo::text
