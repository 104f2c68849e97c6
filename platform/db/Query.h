#pragma once
// A query over a connection: SQL held as lines, :NAME parameters bound by name to text, and a
// snapshot result (static cursor) walked with first/next/eof. Fields are found by name ignoring
// case. Declared fields bind by name at open and check the column's kind; a calculated-field hook
// fills calculated fields for every record the cursor reaches.

#include "platform/db/Field.h"
#include "platform/db/FieldKind.h"
#include "platform/db/Parameter.h"
#include "platform/db/WaitHook.h"
#include "platform/io/FileStamp.h"
#include "platform/text/StringList.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace yvo::db {

class Connection;
class Query;
class SnapshotColumn;
struct Snapshot;

class Query : public QObject {
    Q_OBJECT
public:
    Query(const QString& name, Connection& connection, QObject* parent = nullptr);
    ~Query() override;

    Connection& connection() const;

    // The SQL lines. Any change closes nothing but reads the parameter list again; parameters keep
    // their values when their names stay.
    text::StringList& sql() { return m_sql; }
    const text::StringList& sql() const { return m_sql; }
    // Parameter names as they stand in the text (":NAME" outside quotes, brackets and comments).
    const std::vector<std::unique_ptr<Parameter>>& parameters() const { return m_parameters; }
    Parameter& parameterByName(const QString& name); // throws "<query>: Parameter '<name>' not found"

    void setFieldDefs(std::vector<FieldDef> defs); // declared fields; only while closed
    void setOnCalcFields(std::function<void(Query&)> hook) { m_onCalcFields = std::move(hook); }
    // Whether open() gives the rows only once the snapshot's rows have passed the file's check
    // (Source::Check), and fails with its message when they do not: yes, unless set otherwise for a
    // query whose rows show names, not figures (the category list), so that it need not wait while a
    // large file is checked.
    void setAwaitsCheckedRows(bool awaits) { m_awaitsCheckedRows = awaits; }

    // Runs the text and keeps the whole result. Binding: a parameter whose text reads as a short
    // date of the current locale is bound as that date's serial number, any other text as text.
    // Throws DbError with the engine's message, or "<query>: Field '%s' not found" /
    // "<query>: Type mismatch for field '%s', expecting: %s actual: %s" for declared fields.
    void open();
    void close();
    bool active() const { return m_snapshot != nullptr; }
    // The billing file as stat() saw it when the rows were read; null while closed.
    io::FileStamp fileStamp() const;

    // The static cursor.
    void first();
    void next();
    bool eof() const;
    bool isEmpty() const { return recordCount() == 0; }
    int recordCount() const;
    int recNo() const { return m_cursor.row; } // 0-based; equals recordCount() at the end
    void moveTo(int row);

    int fieldCount() const { return int(m_fields.size()); }
    Field& field(int index) { return *m_fields.at(std::size_t(index)); }
    int fieldIndex(QStringView name) const; // -1 when there is no such field
    Field* findField(QStringView name);
    Field& fieldByName(QStringView name); // throws "<query>: Field '<name>' not found"

private:
    void readParameters();
    void bindFields();
    void indexFields();
    void calculate();
    [[noreturn]] void fail(const QString& message) const;

    QPointer<Connection> m_connection; // null once the connection is gone
    text::StringList m_sql;
    std::vector<std::unique_ptr<Parameter>> m_parameters;
    std::vector<FieldDef> m_fieldDefs;
    std::function<void(Query&)> m_onCalcFields;
    bool m_awaitsCheckedRows = true;
    std::unique_ptr<Snapshot> m_snapshot;
    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, int> m_fieldIndex; // case-folded name -> index in m_fields
    CursorState m_cursor; // m_snapshot, the current row and the calculated values, as the fields read them
};

} // namespace yvo::db
