#pragma once
// A field of an open query: the current row's value of one result column (or a calculated value),
// read as the kind asked for.

#include "platform/db/FieldKind.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QObject>
#include <optional>
#include <vector>

namespace yvo::db {

class Query;
class SnapshotColumn;
struct Snapshot;

// What a query's fields read: its open result, its current row and its calculated values.
struct CursorState {
    const Snapshot* snapshot = nullptr; // null while the query is closed
    int row = 0;
    std::vector<QVariant> calcValues;
    bool inCalc = false; // inside the calculated-field hook
};

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::WideText;
    int size = 0;         // characters, for text kinds
    int displayWidth = 0; // characters in a tabular display; 0 when none is stored
    bool calculated = false;
};

class Field {
public:
    const QString& name() const { return m_def.name; }
    FieldKind kind() const { return m_def.kind; }
    const FieldDef& def() const { return m_def; }

    bool isNull() const;
    // The value when it is a number held as one (not null, text, a date or a calculated value), as
    // asFloat() and value().toDouble() give it; nothing otherwise.
    std::optional<double> storedNumber() const;
    // The value when it is a text held as one, shared rather than copied; null otherwise.
    const QString* storedText() const;
    // The value of a date field held as a number: its serial date (SerialDate.h), which value()
    // reads as a QDateTime; nothing otherwise.
    std::optional<double> storedSerialDate() const;
    QVariant value() const;   // null QVariant for null; Dates as QDateTime
    QString asString() const; // null gives ""; numbers in plain C-locale form
    qint32 asInteger() const; // null gives 0
    double asFloat() const;   // null gives 0
    bool asBoolean() const;   // null gives false
    QDateTime asDateTime() const;

    // Only calculated fields take a value, and only inside the calculated-field hook.
    void setAsString(const QString& value);

private:
    friend class Query;
    Field(FieldDef def, const QObject& query, CursorState& cursor, int column);
    // The column the current row's value is read from directly: null for a calculated field, a
    // date field (its values are converted), or no current row.
    const SnapshotColumn* stored() const;
    FieldDef m_def;
    const QObject& m_query; // for its name in messages
    CursorState& m_cursor; // the query's
    int m_column; // column of the snapshot, or index among the calculated values
};

} // namespace yvo::db
