/*
 * Reads one column of a query's current row through the CursorState the query owns and shares with
 * each of its fields, so a field always reflects whichever row and snapshot the query has moved
 * to. The typed readers first try stored(), which reads the snapshot column's own storage
 * directly. Calculated fields, date fields, a missing row and the cases stored() leaves open fall
 * back to value(). value() turns numeric dates into QDateTime and returns calculated values from
 * calcValues. Text that does not parse, and integers outside the 32-bit range, raise DbError with
 * the query's object name where it has one.
 */
#include "platform/db/Field.h"

#include "platform/db/DbError.h"
#include "platform/db/SnapshotColumn.h"
#include "platform/text/Regional.h"
#include "platform/text/SerialDate.h"

#include <cmath>
#include <limits>

namespace yvo::db {

Field::Field(FieldDef def, const QObject& query, CursorState& cursor, int column)
    : m_def(std::move(def)), m_query(query), m_cursor(cursor), m_column(column) {}

// A calculated field ignores the snapshot and row entirely: m_column indexes calcValues, and at()
// throws std::out_of_range if that index is past its end.
QVariant Field::value() const {
    if (m_def.calculated)
        return m_cursor.calcValues.at(std::size_t(m_column));
    const Snapshot* snapshot = m_cursor.snapshot;
    if (!snapshot || m_cursor.row >= snapshot->rows)
        return QVariant();
    const QVariant v = snapshot->columns.at(std::size_t(m_column)).value(m_cursor.row);
    // Only a numeric date is converted; a date column holding text passes through as a QString,
    // which asDateTime later treats as no date.
    if (m_def.kind == FieldKind::DateTime && !v.isNull() && v.typeId() != QMetaType::QString)
        return QVariant(text::fromSerialDate(v.toDouble()));
    return v;
}

const SnapshotColumn* Field::stored() const {
    const Snapshot* snapshot = m_cursor.snapshot;
    if (m_def.calculated || m_def.kind == FieldKind::DateTime || !snapshot || m_cursor.row >= snapshot->rows)
        return nullptr;
    return &snapshot->columns[std::size_t(m_column)];
}

// A stored column answers from SQLite's storage type; calculated and date fields test the QVariant
// instead.
bool Field::isNull() const {
    if (const SnapshotColumn* column = stored())
        return column->type(m_cursor.row) == SQLITE_NULL;
    return value().isNull();
}

std::optional<double> Field::storedNumber() const {
    const SnapshotColumn* column = stored();
    if (!column)
        return std::nullopt;
    const int row = m_cursor.row;
    const bool boolean = column->kind == FieldKind::Boolean;
    switch (column->type(row)) {
    case SQLITE_INTEGER:
        // In a Boolean column any nonzero value reads as 1, so a stored 7 or 2.5 gives 1.0.
        return boolean ? double(column->integer(row) != 0) : double(column->integer(row));
    case SQLITE_FLOAT:
        return boolean ? double(column->real(row) != 0.0) : column->real(row);
    default:
        return std::nullopt;
    }
}

const QString* Field::storedText() const {
    const SnapshotColumn* column = stored();
    return column && column->type(m_cursor.row) == SQLITE_TEXT ? &column->text(m_cursor.row) : nullptr;
}

std::optional<double> Field::storedSerialDate() const {
    const Snapshot* snapshot = m_cursor.snapshot;
    if (m_def.calculated || m_def.kind != FieldKind::DateTime || !snapshot || m_cursor.row >= snapshot->rows)
        return std::nullopt;
    const SnapshotColumn& column = snapshot->columns.at(std::size_t(m_column));
    if (column.kind == FieldKind::Boolean)
        return std::nullopt;
    switch (column.type(m_cursor.row)) {
    case SQLITE_INTEGER:
        return double(column.integer(m_cursor.row));
    case SQLITE_FLOAT:
        return column.real(m_cursor.row);
    default:
        return std::nullopt;
    }
}

// Stored text comes back as is; a stored float prints with 15 significant digits. Stored integers
// and floats of Boolean columns go through value() below.
QString Field::asString() const {
    if (const SnapshotColumn* column = stored()) {
        const int row = m_cursor.row;
        switch (column->type(row)) {
        case SQLITE_TEXT:
            return column->text(row);
        case SQLITE_NULL:
            return {};
        case SQLITE_FLOAT:
            if (column->kind != FieldKind::Boolean)
                return QString::number(column->real(row), 'g', 15);
            break;
        default:
            break;
        }
    }
    const QVariant v = value();
    switch (v.typeId()) {
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
        return text::formatDateTime(v.toDateTime());
    default:
        return v.toString();
    }
}

qint32 Field::asInteger() const {
    const QVariant v = value();
    if (v.isNull())
        return 0;
    bool ok = false;
    double number = 0;
    if (v.typeId() == QMetaType::QString) {
        number = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    } else {
        number = v.toDouble();
    }
    const double rounded = std::round(number);
    if (!(rounded >= std::numeric_limits<qint32>::min() && rounded <= std::numeric_limits<qint32>::max()))
        throw DbError(QStringLiteral("%1: value of field '%2' is out of the integer range")
                          .arg(m_query.objectName(), name()));
    return qint32(rounded);
}

// Stored numbers skip the QVariant. Dates become their serial number, so asFloat and
// storedSerialDate agree for a date field.
double Field::asFloat() const {
    if (const std::optional<double> number = storedNumber())
        return *number;
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double number = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        return number;
    }
    if (v.typeId() == QMetaType::QDateTime)
        return text::toSerialDate(v.toDateTime());
    return v.toDouble();
}

bool Field::asBoolean() const {
    if (const SnapshotColumn* column = stored()) {
        const int row = m_cursor.row;
        switch (column->type(row)) {
        case SQLITE_NULL:
            return false;
        case SQLITE_INTEGER:
            return column->integer(row) != 0;
        case SQLITE_FLOAT:
            return column->real(row) != 0.0;
        default:
            break;
        }
    }
    const QVariant v = value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
               s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || (s.toDouble() != 0.0);
    }
    return v.toDouble() != 0.0;
}

// Text is never parsed as a date: it yields an invalid QDateTime, as null does.
QDateTime Field::asDateTime() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.isNull() || v.typeId() == QMetaType::QString)
        return {};
    return text::fromSerialDate(v.toDouble());
}

// Both conditions must hold: a calculated field outside the hook, or any stored field, is refused
// with the read-only error.
void Field::setAsString(const QString& value) {
    if (!m_def.calculated || !m_cursor.inCalc)
        throw DbError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(m_query.objectName()));
    m_cursor.calcValues.at(std::size_t(m_column)) = value;
}

} // namespace yvo::db
