#include "platform/text/Regional.h"

#include <QDateTime>
#include <QLocale>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace yvo::text {

namespace {

// ---- Date and time format patterns -------------------------------------------------------------

// One piece of a QLocale date or time pattern: a run of one repeated letter (a field such as "yy" or
// "MMMM", or a letter Qt prints as it is), a quoted literal kept with its quotes, or one other
// character.
struct PatternPiece {
    enum Kind { Letters, Quoted, Other };
    Kind kind;
    QString text;

    bool isField(QChar letter, int minLength = 1, int maxLength = 4) const {
        return kind == Letters && text.at(0) == letter && text.size() >= minLength &&
               text.size() <= maxLength;
    }
    bool isSpace() const { return kind == Other && text.at(0).isSpace(); }
};

std::vector<PatternPiece> splitPattern(const QString& pattern) {
    std::vector<PatternPiece> pieces;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        qsizetype end = i + 1;
        PatternPiece::Kind kind = PatternPiece::Other;
        if (c == u'\'') {
            // A quoted literal runs to the next lone quote; a doubled quote inside stands for one.
            kind = PatternPiece::Quoted;
            while (end < pattern.size()) {
                if (pattern.at(end) == u'\'') {
                    if (end + 1 < pattern.size() && pattern.at(end + 1) == u'\'' && end != i + 1) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        } else if (c.isLetter()) {
            kind = PatternPiece::Letters;
            while (end < pattern.size() && pattern.at(end) == c)
                ++end;
        }
        pieces.push_back({kind, pattern.mid(i, end - i)});
        i = end;
    }
    return pieces;
}

QString joinPattern(const std::vector<PatternPiece>& pieces) {
    QString pattern;
    for (const PatternPiece& piece : pieces)
        pattern += piece.text;
    return pattern;
}

// The text a quoted literal stands for: without its quotes, a doubled quote read as one ("''" alone is
// a single quote).
QString quotedText(const QString& quoted) {
    if (quoted == QLatin1String("''"))
        return QStringLiteral("'");
    QString inner = quoted.mid(1);
    if (inner.endsWith(u'\''))
        inner.chop(1);
    return inner.replace(QLatin1String("''"), QLatin1String("'"));
}

// ---- Printed text ------------------------------------------------------------------------------

// The marks locale data puts into numbers and dates so that they read right in right-to-left text
// (left-to-right, right-to-left and Arabic letter marks), and every embedding, override and isolate.
bool isDirectionControl(char32_t c) {
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool isRightToLeftLetter(char32_t c) {
    const QChar::Direction direction = QChar::direction(c);
    return direction == QChar::DirR || direction == QChar::DirAL;
}

// Letters, digits and numbers' separators end a right-to-left word; blanks end it as well unless it
// goes on after them.
bool endsRightToLeftWord(char32_t c) {
    const QChar::Direction direction = QChar::direction(c);
    return direction == QChar::DirL || direction == QChar::DirEN || direction == QChar::DirAN;
}

// Text of the locale as this program prints it: every script's digits as 0-9, without the locale's
// direction marks, and each right-to-left word (a currency symbol, a month name, an AM/PM mark) in an
// isolate of its own. So the text, and a line built around it, read from left to right in the order
// they are written, whatever the locale.
QString printable(const QString& localeText) {
    std::u32string text;
    for (char32_t c : localeText.toUcs4()) {
        if (isDirectionControl(c))
            continue;
        if (QChar::category(c) == QChar::Number_DecimalDigit)
            c = U'0' + char32_t(QChar::digitValue(c));
        text += c;
    }
    std::u32string printed;
    for (std::size_t i = 0; i < text.size();) {
        if (!isRightToLeftLetter(text[i])) {
            printed += text[i++];
            continue;
        }
        // The word runs to its last right-to-left letter before a letter or digit that is not
        // right-to-left, and keeps the punctuation that follows it up to a blank ("ج.م.").
        std::size_t end = i + 1;
        for (std::size_t j = end; j < text.size() && !endsRightToLeftWord(text[j]); ++j)
            if (isRightToLeftLetter(text[j]))
                end = j + 1;
        while (end < text.size() && !endsRightToLeftWord(text[end]) && !QChar::isSpace(text[end]))
            ++end;
        printed += U'\u2067'; // right-to-left isolate
        printed.append(text, i, end - i);
        printed += U'\u2069'; // pop directional isolate
        i = end;
    }
    return QString::fromUcs4(printed.data(), qsizetype(printed.size()));
}

// The locale's short date format without its direction marks: dates are printed left to right.
QString localeShortDateFormat() {
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    format.removeIf([](QChar c) { return isDirectionControl(c.unicode()); });
    return format;
}

// ---- Reading a short date ----------------------------------------------------------------------

class DateReader {
public:
    explicit DateReader(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }

    bool literal(QStringView expected) {
        if (!m_text.mid(m_pos).startsWith(expected))
            return false;
        m_pos += expected.size();
        return true;
    }

    // Between minDigits and maxDigits decimal digits (of any script); -1 when there are too few.
    int number(int minDigits, int maxDigits) {
        int value = 0;
        int count = 0;
        while (count < maxDigits && m_pos < m_text.size() && m_text.at(m_pos).isDigit()) {
            value = value * 10 + m_text.at(m_pos).digitValue();
            ++m_pos;
            ++count;
        }
        return count >= minDigits ? value : -1;
    }

    // The number (1-based) of the longest of names that the text continues with, ignoring letter case;
    // 0 when none matches.
    int name(const QStringList& names) {
        int best = 0;
        qsizetype bestLength = 0;
        for (int i = 0; i < names.size(); ++i) {
            const QString& candidate = names.at(i);
            if (!candidate.isEmpty() && candidate.size() > bestLength &&
                m_text.mid(m_pos).startsWith(candidate, Qt::CaseInsensitive)) {
                best = i + 1;
                bestLength = candidate.size();
            }
        }
        m_pos += bestLength;
        return best;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

QStringList monthNames(QLocale::FormatType type) {
    const QLocale locale;
    QStringList names;
    for (int month = 1; month <= 12; ++month)
        names << locale.monthName(month, type);
    return names;
}

QStringList dayNames(QLocale::FormatType type) {
    const QLocale locale;
    QStringList names;
    for (int day = 1; day <= 7; ++day)
        names << locale.dayName(day, type);
    return names;
}

// Two-digit years: 50..99 are 1950..1999, 00..49 are 2000..2049.
int widenTwoDigitYear(int year) {
    return year < 50 ? 2000 + year : 1900 + year;
}

// ---- Numbers -----------------------------------------------------------------------------------

// |value| rounded to `decimals` places, halves away from zero, taken on the shortest decimal text
// that reads back as value. digits holds the result times 10^decimals, without leading zeros
// ("0" for zero).
struct RoundedDecimal {
    bool negative = false;
    std::string digits;

    bool isZero() const { return digits == "0"; }
};

RoundedDecimal roundHalfAwayFromZero(double value, int decimals) {
    RoundedDecimal rounded;
    const double magnitude = std::fabs(value);
    // Below 2^52 a value and its shortest form lie on the same side of every half of a whole
    // number, and a half is exact: whole numbers round as the value itself.
    if (decimals == 0 && magnitude < 0x1p52) {
        const auto whole = static_cast<unsigned long long>(std::round(magnitude));
        rounded.digits = std::to_string(whole);
        rounded.negative = whole != 0 && std::signbit(value);
        return rounded;
    }
    // Shortest round-trip form in scientific notation: "d.ddde[+-]xx".
    char buffer[64];
    const char* const end =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr;
    const char* const e = std::find(static_cast<const char*>(buffer), end, 'e');
    int exponent = 0;
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, end, exponent);
    // The significant digits without the decimal point after the first one.
    char significant[32];
    std::size_t count = 0;
    for (const char* c = buffer; c != e; ++c)
        if (*c != '.')
            significant[count++] = *c;

    // Number of significant digits that lie before the rounding position.
    const long long keep = static_cast<long long>(exponent) + 1 + decimals;
    std::string& digits = rounded.digits;
    if (keep < 0) {
        digits = "0";
    } else if (keep == 0) {
        digits = significant[0] >= '5' ? "1" : "0";
    } else {
        const auto length = static_cast<std::size_t>(keep);
        digits.assign(significant, std::min(length, count));
        if (digits.size() < length)
            digits.append(length - digits.size(), '0');
        if (length < count && significant[length] >= '5') {
            std::size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9')
                digits[--i] = '0';
            if (i == 0)
                digits.insert(digits.begin(), '1');
            else
                ++digits[i - 1];
        }
    }
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos)
        digits = "0";
    else
        digits.erase(0, firstNonZero);
    rounded.negative = !rounded.isZero() && std::signbit(value);
    return rounded;
}

// Splits RoundedDecimal digits into the whole part (at least "0") and exactly `decimals` fraction digits.
std::pair<QString, QString> splitDecimal(const RoundedDecimal& rounded, int decimals) {
    std::string digits = rounded.digits;
    const auto minimum = static_cast<std::size_t>(decimals) + 1;
    if (digits.size() < minimum)
        digits.insert(0, minimum - digits.size(), '0');
    const std::size_t point = digits.size() - static_cast<std::size_t>(decimals);
    return {QString::fromLatin1(digits.substr(0, point)), QString::fromLatin1(digits.substr(point))};
}

QString nonFiniteText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// The number of decimals the locale's currency format shows, read from how it writes zero: the digits
// after the last decimal point that stands between digits.
int currencyDecimals() {
    const QLocale locale;
    const QString zero = locale.toCurrencyString(0.0);
    const QString point = locale.decimalPoint();
    for (qsizetype at = zero.lastIndexOf(point); at > 0; at = zero.lastIndexOf(point, at - 1)) {
        const qsizetype after = at + point.size();
        if (zero.at(at - 1).isDigit() && after < zero.size() && zero.at(after).isDigit()) {
            int count = 0;
            while (after + count < zero.size() && zero.at(after + count).isDigit())
                ++count;
            return count;
        }
    }
    return 0;
}

} // namespace

QString shortDateFormat() {
    std::vector<PatternPiece> pieces = splitPattern(localeShortDateFormat());
    for (PatternPiece& piece : pieces)
        if (piece.isField(u'y', 2, 2))
            piece.text = QStringLiteral("yyyy");
    return joinPattern(pieces);
}

QString formatShortDate(QDate date) {
    if (!date.isValid())
        return {};
    return printable(QLocale().toString(date, shortDateFormat()));
}

std::optional<QDate> parseShortDate(QStringView text) {
    QString plain = text.trimmed().toString();
    plain.removeIf([](QChar c) { return isDirectionControl(c.unicode()); });
    DateReader reader(plain);
    int year = -1;
    int month = -1;
    int day = -1;
    int weekday = 0;
    for (const PatternPiece& piece : splitPattern(localeShortDateFormat())) {
        bool ok = true;
        if (piece.isField(u'd', 1, 2)) {
            day = reader.number(1, 2);
            ok = day >= 0;
        } else if (piece.isField(u'd', 3, 4)) {
            weekday =
                reader.name(dayNames(piece.text.size() == 3 ? QLocale::ShortFormat : QLocale::LongFormat));
            ok = weekday > 0;
        } else if (piece.isField(u'M', 1, 2)) {
            month = reader.number(1, 2);
            ok = month >= 0;
        } else if (piece.isField(u'M', 3, 4)) {
            month =
                reader.name(monthNames(piece.text.size() == 3 ? QLocale::ShortFormat : QLocale::LongFormat));
            ok = month > 0;
        } else if (piece.isField(u'y', 2, 2)) {
            // The widened four-digit form, or the locale's own two digits.
            DateReader fourDigits = reader;
            year = fourDigits.number(4, 4);
            if (year >= 0) {
                reader = fourDigits;
            } else {
                year = reader.number(2, 2);
                if (year >= 0)
                    year = widenTwoDigitYear(year);
            }
            ok = year >= 0;
        } else if (piece.isField(u'y', 4, 4)) {
            year = reader.number(4, 4);
            ok = year >= 0;
        } else if (piece.kind == PatternPiece::Quoted) {
            ok = reader.literal(quotedText(piece.text));
        } else {
            ok = reader.literal(piece.text);
        }
        if (!ok)
            return std::nullopt;
    }
    if (!reader.atEnd() || year < 0 || month < 0 || day < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid() || (weekday != 0 && date.dayOfWeek() != weekday))
        return std::nullopt;
    return date;
}

QString longTimeFormat() {
    std::vector<PatternPiece> pieces;
    for (PatternPiece& piece : splitPattern(QLocale().timeFormat(QLocale::LongFormat))) {
        if (piece.isField(u't'))
            continue;
        // A bracket pair left empty by the time zone goes too: "H:mm:ss (t)".
        if (piece.kind == PatternPiece::Other && piece.text == QLatin1String(")")) {
            auto open = pieces.rbegin();
            while (open != pieces.rend() && open->isSpace())
                ++open;
            if (open != pieces.rend() && open->kind == PatternPiece::Other &&
                open->text == QLatin1String("(")) {
                pieces.erase(std::prev(open.base()), pieces.end());
                continue;
            }
        }
        // Runs of blanks shrink to their first one.
        if (piece.isSpace() && !pieces.empty() && pieces.back().isSpace())
            continue;
        pieces.push_back(std::move(piece));
    }
    while (!pieces.empty() && pieces.back().isSpace())
        pieces.pop_back();
    while (!pieces.empty() && pieces.front().isSpace())
        pieces.erase(pieces.begin());
    return joinPattern(pieces);
}

QString formatDateTime(const QDateTime& value) {
    if (!value.isValid())
        return {};
    QString text = formatShortDate(value.date());
    if (value.time() != QTime(0, 0))
        text += u' ' + printable(QLocale().toString(value.time(), longTimeFormat()));
    return text;
}

QString formatMoney(double amount) {
    if (!std::isfinite(amount))
        return nonFiniteText(amount);
    const int decimals = currencyDecimals();
    const RoundedDecimal rounded = roundHalfAwayFromZero(amount, decimals);
    if (rounded.isZero())
        return printable(QLocale().toCurrencyString(0.0));
    // Back to the double nearest to the rounded decimal, which the currency format writes exactly.
    const auto [whole, fraction] = splitDecimal(rounded, decimals);
    const std::string decimal = (whole + u'.' + fraction).toStdString();
    double value = std::fabs(amount);
    if (std::from_chars(decimal.data(), decimal.data() + decimal.size(), value).ec != std::errc())
        value = std::fabs(amount);
    return printable(QLocale().toCurrencyString(rounded.negative ? -value : value));
}

NumberMask::NumberMask(QStringView mask) {
    if (mask == u"#,") {
        m_grouped = true;
    } else if (mask == u"0.00") {
        m_decimals = 2;
    } else if (mask == u"#,0.00") {
        m_decimals = 2;
        m_grouped = true;
    } else {
        throw std::invalid_argument("Unknown display mask \"" + mask.toString().toStdString() + "\"");
    }
    const QLocale locale;
    m_point = locale.decimalPoint();
    m_groupSeparator = locale.groupSeparator();
    // Separators with no right-to-left letter print the same alone as within the number; otherwise
    // the whole text is made printable, so that each right-to-left word is isolated as one.
    const auto rightToLeft = [](const QString& text) {
        const auto codes = text.toUcs4();
        return std::any_of(codes.begin(), codes.end(), isRightToLeftLetter);
    };
    m_printWhole = rightToLeft(m_point) || rightToLeft(m_groupSeparator);
    if (!m_printWhole) {
        m_point = printable(m_point);
        m_groupSeparator = printable(m_groupSeparator);
    }
}

void NumberMask::appendTo(QString& out, double value) const {
    if (!std::isfinite(value)) {
        out += nonFiniteText(value);
        return;
    }
    if (m_decimals == 0 && !m_printWhole && m_groupSeparator.size() <= 8 && std::fabs(value) < 0x1p52) {
        appendWhole(out, value);
        return;
    }
    const RoundedDecimal rounded = roundHalfAwayFromZero(value, m_decimals);
    // "#," has no mandatory digit: a value that rounds to zero prints nothing.
    if (m_decimals == 0 && rounded.isZero())
        return;
    // The digits, with leading zeros up to one whole digit.
    const std::string& digits = rounded.digits;
    const auto decimals = static_cast<qsizetype>(m_decimals);
    const qsizetype zeros = std::max<qsizetype>(0, decimals + 1 - qsizetype(digits.size()));
    const qsizetype whole = zeros + qsizetype(digits.size()) - decimals;
    QVarLengthArray<char16_t, 64> text;
    const auto digitAt = [&](qsizetype i) {
        return i < zeros ? u'0' : char16_t(digits[std::size_t(i - zeros)]);
    };
    if (rounded.negative)
        text.append(u'-');
    for (qsizetype i = 0; i < whole; ++i) {
        if (m_grouped && i > 0 && (whole - i) % 3 == 0)
            text.append(reinterpret_cast<const char16_t*>(m_groupSeparator.constData()),
                        m_groupSeparator.size());
        text.append(digitAt(i));
    }
    if (decimals > 0) {
        text.append(reinterpret_cast<const char16_t*>(m_point.constData()), m_point.size());
        for (qsizetype i = whole; i < whole + decimals; ++i)
            text.append(digitAt(i));
    }
    const QStringView written(text.constData(), text.size());
    if (m_printWhole)
        out += printable(written.toString());
    else
        out += written;
}

// "#," for a value below 2^52, which rounds as the value itself (see roundHalfAwayFromZero()):
// the digits written from the last, a group separator before every third.
void NumberMask::appendWhole(QString& out, double value) const {
    auto whole = static_cast<unsigned long long>(std::round(std::fabs(value)));
    if (whole == 0)
        return;
    char16_t text[64]; // 16 digits, 5 separators of up to 8 characters, a sign
    char16_t* at = std::end(text);
    const auto separator = QStringView(m_groupSeparator);
    for (int count = 0; whole != 0; whole /= 10, ++count) {
        if (count > 0 && count % 3 == 0 && m_grouped) {
            at -= separator.size();
            std::copy_n(separator.utf16(), separator.size(), at);
        }
        *--at = char16_t(u'0' + whole % 10);
    }
    if (std::signbit(value))
        *--at = u'-';
    out += QStringView(at, std::end(text));
}

QString NumberMask::format(double value) const {
    QString text;
    appendTo(text, value);
    return text;
}

QString formatMask(double value, QStringView mask) {
    return NumberMask(mask).format(value);
}

} // namespace yvo::text
