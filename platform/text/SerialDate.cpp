#include "platform/text/SerialDate.h"

#include <cmath>
#include <limits>

namespace yvo::text {

namespace {
constexpr qint64 kMsecsPerDay = 86'400'000;
// 0100-01-01 and 9999-12-31, the first and last day a serial date may stand for.
constexpr double kFirstDay = -657434.0;
constexpr double kLastDay = 2958465.0;

// Julian day number of 9999-12-31.
constexpr qint64 kLastJulianDay = 5373484;

QDate epoch() {
    return QDate(1899, 12, 30);
}
} // namespace

double toSerialDate(QDate date, QTime time) {
    if (!date.isValid() || !time.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    const auto days = static_cast<double>(epoch().daysTo(date));
    const double fraction = static_cast<double>(time.msecsSinceStartOfDay()) / kMsecsPerDay;
    return days < 0 ? days - fraction : days + fraction;
}

double toSerialDate(const QDateTime& dateTime) {
    if (!dateTime.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    return toSerialDate(dateTime.date(), dateTime.time());
}

QDateTime fromSerialDate(double serial) {
    const std::optional<SerialDateParts> parts = serialDateParts(serial);
    if (!parts)
        return {};
    return QDateTime(QDate::fromJulianDay(parts->julianDay), QTime::fromMSecsSinceStartOfDay(parts->msecsOfDay),
                     Qt::UTC);
}

std::optional<SerialDateParts> serialDateParts(double serial) {
    // Checked before any conversion to an integer, so NaN and huge values never reach one.
    if (!(serial > kFirstDay - 1 && serial < kLastDay + 1))
        return std::nullopt;
    const double whole = std::trunc(serial);
    qint64 msecs = std::llround(std::fabs(serial - whole) * kMsecsPerDay);
    qint64 day = epoch().toJulianDay() + static_cast<qint64>(whole);
    // Rounding may carry a time of day just short of midnight into the next day.
    if (msecs == kMsecsPerDay) {
        msecs = 0;
        ++day;
    }
    if (day > kLastJulianDay)
        return std::nullopt;
    return SerialDateParts{day, int(msecs)};
}

} // namespace yvo::text
