#include "app/ReportChoice.h"

#include "platform/text/Regional.h"

namespace yvo::app {

QString dateRangeText(const QDate& start, const QDate& end) {
    return text::formatShortDate(start) + QStringLiteral(" to ") + text::formatShortDate(end);
}

} // namespace yvo::app
