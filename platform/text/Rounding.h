#pragma once
// Rounding as the masks and the currency format round: halves away from zero, on the value's
// shortest decimal form (so 2.675 gives 2.68), into decimal digits.

#include <QString>
#include <string>
#include <utility>

namespace yvo::text {

// |value| rounded to `decimals` places, halves away from zero, taken on the shortest decimal text
// that reads back as value. digits holds the result times 10^decimals, without leading zeros
// ("0" for zero).
struct RoundedDecimal {
    bool negative = false;
    std::string digits;

    bool isZero() const { return digits == "0"; }
};

RoundedDecimal roundHalfAwayFromZero(double value, int decimals);
// Splits RoundedDecimal digits into the whole part (at least "0") and exactly `decimals` fraction digits.
std::pair<QString, QString> splitDecimal(const RoundedDecimal& rounded, int decimals);
// "NaN", "INF" or "-INF".
QString nonFiniteText(double value);

} // namespace yvo::text
