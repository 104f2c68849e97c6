/*
 * Presents a db::Query, held by reference and not owned, as report rows. Each read checks the
 * column range and the cursor first. So a bad column, a closed query or a cursor past the last row
 * gives an empty value, 0, null text or no date, without asking the query for a field.
 */
#include "reports/QueryDataSet.h"

#include "platform/db/Query.h"

namespace yvo::reports {

void QueryDataSet::first() {
    m_query.first();
}

void QueryDataSet::next() {
    if (m_query.active())
        m_query.next();
}

// A query closed while a run is on (a command that reopens it) reads as having no more rows.
bool QueryDataSet::eof() const {
    return !m_query.active() || m_query.eof();
}

int QueryDataSet::recordCount() const {
    return m_query.active() ? m_query.recordCount() : 0;
}

int QueryDataSet::columnIndex(QStringView name) const {
    return m_query.fieldIndex(name);
}

QVariant QueryDataSet::value(int column) const {
    if (column < 0 || column >= m_query.fieldCount() || eof())
        return {};
    return m_query.field(column).value();
}

double QueryDataSet::number(int column) const {
    if (column < 0 || column >= m_query.fieldCount() || eof())
        return 0;
    const db::Field& field = m_query.field(column);
    if (const std::optional<double> stored = field.storedNumber())
        return *stored;
    return field.value().toDouble();
}

const QString* QueryDataSet::text(int column) const {
    if (column < 0 || column >= m_query.fieldCount() || eof())
        return nullptr;
    return m_query.field(column).storedText();
}

std::optional<double> QueryDataSet::serialDate(int column) const {
    if (column < 0 || column >= m_query.fieldCount() || eof())
        return std::nullopt;
    return m_query.field(column).storedSerialDate();
}

} // namespace yvo::reports
