#include "platform/text/Rounding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace yvo::text {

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

} // namespace yvo::text
