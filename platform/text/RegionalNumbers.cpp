#include "platform/text/Regional.h"

// Amounts as the locale's currency format and the report's display masks write them.

#include "platform/text/PrintedText.h"
#include "platform/text/Rounding.h"

#include <QLocale>
#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <stdexcept>

namespace yvo::text {

namespace {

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
    const double magnitude = std::fabs(value);
    const bool plain = !m_printWhole && m_groupSeparator.size() <= 8 && m_point.size() <= 8;
    if (m_decimals == 0 && plain && magnitude < 0x1p52) {
        // Below 2^52 a value rounds as the value itself (see roundHalfAwayFromZero()).
        const auto whole = static_cast<unsigned long long>(std::round(magnitude));
        if (whole != 0)
            appendDigits(out, whole, std::signbit(value));
        return;
    }
    if (m_decimals == 2 && plain && magnitude < 1e12) {
        // An amount: its cents straight from the value, without its shortest decimal form. 100
        // times that form and scaled both lie within 100 * 2^-53 * magnitude of 100 times the
        // value, so they round alike unless scaled is within twice that (less than
        // magnitude * 2^-44) of a half cent, as 2.675 is: those take the exact path below.
        const double scaled = magnitude * 100;
        const double cents = std::floor(scaled);
        const double fraction = scaled - cents;
        if (std::fabs(fraction - 0.5) > magnitude * 0x1p-44) {
            const auto rounded = static_cast<unsigned long long>(cents) + (fraction > 0.5 ? 1 : 0);
            appendDigits(out, rounded, rounded != 0 && std::signbit(value));
            return;
        }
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

// A rounded value below 2^64 given as its digits times 10^decimals: written from the last digit,
// the point before the decimals, a group separator before every third whole digit, at least one
// whole digit.
void NumberMask::appendDigits(QString& out, unsigned long long scaled, bool negative) const {
    char16_t text[96]; // 20 digits, 6 separators and a point of up to 8 characters, a sign
    char16_t* at = std::end(text);
    const auto put = [&at](QStringView part) {
        at -= part.size();
        std::copy_n(part.utf16(), part.size(), at);
    };
    for (int i = 0; i < m_decimals; ++i, scaled /= 10)
        *--at = char16_t(u'0' + scaled % 10);
    if (m_decimals > 0)
        put(m_point);
    int count = 0;
    do {
        if (count > 0 && count % 3 == 0 && m_grouped)
            put(m_groupSeparator);
        *--at = char16_t(u'0' + scaled % 10);
        scaled /= 10;
        ++count;
    } while (scaled != 0);
    if (negative)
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
