/*
 * Formats a report's date range as two short dates joined by " to ", and joins a client's names,
 * leaving empty ones out.
 */
#include "app/ReportChoice.h"

#include "platform/text/Regional.h"

#include <QStringList>

namespace yvo::app {

QString dateRangeText(const QDate& start, const QDate& end) {
    return text::formatShortDate(start) + QStringLiteral(" to ") + text::formatShortDate(end);
}

QString clientName(const QString& first, const QString& last, const QString& company) {
    QStringList names;
    for (const QString& name : {first, last})
        if (!name.isEmpty())
            names << name;
    QString text = names.join(QLatin1Char(' '));
    // The comma goes in only after some name, so a company alone, as in ("", "", "Acme"), gives
    // just "Acme".
    if (!company.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + company;
    return text;
}

} // namespace yvo::app
