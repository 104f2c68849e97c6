/*
 * Runs a query's SQL over a Connection and keeps the whole result in a Snapshot, which a static
 * cursor then walks. Each change to the SQL rebuilds the parameter list, and the parameter values
 * travel with the statement as bindings. open() binds fields to the snapshot's columns or to
 * calculated slots, indexes the fields by case-folded name, and puts the cursor on row 0. Every
 * cursor move clears the calculated values and runs the hook again. close(), which the
 * connection's disconnecting signal also triggers, drops the snapshot and the fields together.
 */
#include "platform/db/Query.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Interruption.h"
#include "platform/db/SnapshotColumn.h"
#include "platform/db/StatementRun.h"

#include <algorithm>
#include <exception>

namespace yvo::db {

namespace {

// Folding the case makes "Amount" and "AMOUNT" the same key in m_fieldIndex.
QString caseKey(QStringView name) {
    return name.toString().toCaseFolded();
}

} // namespace

Query::Query(const QString& name, Connection& connection, QObject* parent)
    : QObject(parent), m_connection(&connection) {
    setObjectName(name);
    m_sql.setOnChange([this] { readParameters(); });
    // Closing on this signal means no snapshot or field is kept once the connection starts to go.
    connect(&connection, &Connection::disconnecting, this, &Query::close);
}

Query::~Query() = default;

Connection& Query::connection() const {
    // m_connection is a QPointer and becomes null once the Connection is destroyed, so this check
    // throws instead of dereferencing null.
    if (!m_connection)
        fail(QStringLiteral("The query has no connection"));
    return *m_connection;
}

void Query::readParameters() {
    // The list is rebuilt in text order. A name that stays keeps its old value whatever its case,
    // and a name no longer in the text is dropped along with its value.
    std::vector<std::unique_ptr<Parameter>> found;
    for (const QString& name : parameterNames(m_sql.text())) {
        auto parameter = std::unique_ptr<Parameter>(new Parameter(name));
        for (const auto& old : m_parameters)
            if (old->name().compare(name, Qt::CaseInsensitive) == 0)
                parameter->m_value = old->m_value;
        found.push_back(std::move(parameter));
    }
    m_parameters = std::move(found);
}

Parameter& Query::parameterByName(const QString& name) {
    for (const auto& parameter : m_parameters)
        if (parameter->name().compare(name, Qt::CaseInsensitive) == 0)
            return *parameter;
    fail(QStringLiteral("Parameter '%1' not found").arg(name));
}

void Query::setFieldDefs(std::vector<FieldDef> defs) {
    // Fields are bound only inside open(), so changing the definitions while open would leave
    // m_fields out of step with them.
    if (active())
        fail(QStringLiteral("Cannot perform this operation on an open dataset"));
    m_fieldDefs = std::move(defs);
}

void Query::fail(const QString& message) const {
    throw DbError(QStringLiteral("%1: %2").arg(objectName(), message));
}

void Query::open() {
    if (active())
        return;
    Connection& database = connection();
    // The text, bindings, name and flag are taken before the run, so the run uses these values.
    const QByteArray text = m_sql.text().toUtf8();
    const std::vector<Binding> parameters = bindingsOf(m_parameters);
    const QString name = objectName();
    const bool awaitCheckedRows = m_awaitsCheckedRows;
    std::unique_ptr<Snapshot> snapshot;
    // An exception from the run is caught inside the lambda and rethrown only after runWaiting
    // returns. Nothing is thrown through runWaiting itself.
    std::exception_ptr failure;
    Interruption interruption;
    runWaiting(
        [&] {
            try {
                snapshot = runStatement(database, text, parameters, name, interruption, awaitCheckedRows);
            } catch (...) {
                failure = std::current_exception();
            }
        },
        [&] { interruption.request(); });
    if (failure)
        std::rethrow_exception(failure);

    // The snapshot is kept only after a successful run. After a failure the query stays closed.
    m_snapshot = std::move(snapshot);
    m_cursor.snapshot = m_snapshot.get();
    // If binding fails, close() runs first, so the query is not left active with no fields.
    try {
        bindFields();
        indexFields();
    } catch (...) {
        close();
        throw;
    }
    m_cursor.row = 0;
    calculate();
}

void Query::bindFields() {
    m_fields.clear();
    m_fieldIndex.clear();
    m_cursor.calcValues.clear();
    auto columnIndex = [this](const QString& name) {
        for (std::size_t c = 0; c < m_snapshot->columns.size(); ++c)
            if (m_snapshot->columns[c].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(c);
        return -1;
    };
    // Without declared fields, each result column becomes a field with the column's name and kind.
    if (m_fieldDefs.empty()) {
        for (std::size_t c = 0; c < m_snapshot->columns.size(); ++c) {
            FieldDef def{m_snapshot->columns[c].name, m_snapshot->columns[c].kind};
            m_fields.push_back(std::unique_ptr<Field>(new Field(def, *this, m_cursor, int(c))));
        }
        return;
    }
    for (const FieldDef& def : m_fieldDefs) {
        // A calculated field's index points into calcValues, not into the columns. With defs [A,
        // C1, B, C2], C1 gets 0 and C2 gets 1.
        if (def.calculated) {
            m_fields.push_back(
                std::unique_ptr<Field>(new Field(def, *this, m_cursor, int(m_cursor.calcValues.size()))));
            m_cursor.calcValues.emplace_back();
            continue;
        }
        const int column = columnIndex(def.name);
        if (column < 0)
            fail(QStringLiteral("Field '%1' not found").arg(def.name));
        const FieldKind actual = m_snapshot->columns[std::size_t(column)].kind;
        if (!accepts(def.kind, actual))
            fail(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                     .arg(def.name, fieldKindName(def.kind), fieldKindName(actual)));
        m_fields.push_back(std::unique_ptr<Field>(new Field(def, *this, m_cursor, column)));
    }
}

void Query::indexFields() {
    // QHash::insert replaces an existing key, so with duplicate names fieldIndex gives the later
    // field.
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fieldIndex.insert(caseKey(m_fields[i]->name()), int(i));
}

void Query::close() {
    m_fields.clear();
    m_fieldIndex.clear();
    m_cursor.calcValues.clear();
    m_cursor.snapshot = nullptr;
    m_snapshot.reset();
    m_cursor.row = 0;
}

void Query::calculate() {
    if (m_cursor.calcValues.empty())
        return;
    // Values are cleared on every move, so a value from the previous row never shows on this one.
    for (QVariant& value : m_cursor.calcValues)
        value = QVariant();
    // The hook is not called at eof, because no record is current.
    if (!m_onCalcFields || eof())
        return;
    // inCalc is true only while the hook runs and is reset even when the hook throws.
    m_cursor.inCalc = true;
    try {
        m_onCalcFields(*this);
    } catch (...) {
        m_cursor.inCalc = false;
        throw;
    }
    m_cursor.inCalc = false;
}

io::FileStamp Query::fileStamp() const {
    return m_snapshot ? m_snapshot->fileStamp : io::FileStamp();
}

int Query::recordCount() const {
    return m_snapshot ? m_snapshot->rows : 0;
}

bool Query::eof() const {
    return m_cursor.row >= recordCount();
}

void Query::first() {
    moveTo(0);
}

void Query::next() {
    // At eof, next() does nothing instead of moving past the end.
    if (!eof())
        moveTo(m_cursor.row + 1);
}

void Query::moveTo(int row) {
    if (!active())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // Clamped to [0, recordCount()]. With 5 rows, moveTo(9) gives 5, which is eof, and moveTo(-1)
    // gives 0.
    m_cursor.row = std::clamp(row, 0, recordCount());
    calculate();
}

int Query::fieldIndex(QStringView name) const {
    return m_fieldIndex.value(caseKey(name), -1);
}

Field* Query::findField(QStringView name) {
    const int index = fieldIndex(name);
    return index < 0 ? nullptr : m_fields[std::size_t(index)].get();
}

Field& Query::fieldByName(QStringView name) {
    if (Field* field = findField(name))
        return *field;
    fail(QStringLiteral("Field '%1' not found").arg(name));
}

} // namespace yvo::db
