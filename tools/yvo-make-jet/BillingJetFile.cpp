/*
 * Copies a native SQLite billing file into a new Access file. The source is opened read-only and
 * three fixed tables (CLIENTS, INEXTB and TRANS) are read, each with its own column list. Rows
 * pass from an ordered SELECT through valueOf into JetFileWriter, one table at a time, between
 * beginTable and endTable. All of this goes to a temporary file, which takes the output's name
 * only after the writer has finished.
 */
#include "tools/yvo-make-jet/BillingJetFile.h"

#include "platform/db/Sqlite.h"
#include "tools/yvo-demo-db/TemporaryFile.h"
#include "tools/yvo-make-jet/JetFileWriter.h"

#include <QStringList>
#include <sqlite3.h>
#include <stdexcept>

namespace yvo::jetmake {

namespace {

// One table's name and its columns, in the order the SELECT reads them and the writer receives
// them.
struct TableCopy {
    QString name;
    std::vector<Column> columns;
};

// Only the two amount columns of TRANS depend on the money option: Currency for
// MoneyType::Currency, Double otherwise.
std::vector<TableCopy> billingTables(MoneyType money) {
    const ColumnType moneyType = money == MoneyType::Currency ? ColumnType::Currency : ColumnType::Double;
    return {
        {QStringLiteral("CLIENTS"),
         {{QStringLiteral("ClientID"), ColumnType::Long, 0},
          {QStringLiteral("first name"), ColumnType::Text, 50},
          {QStringLiteral("last name"), ColumnType::Text, 50},
          {QStringLiteral("company"), ColumnType::Text, 50},
          {QStringLiteral("CNUM"), ColumnType::YesNo, 0},
          {QStringLiteral("LNUM"), ColumnType::YesNo, 0},
          {QStringLiteral("FNUM"), ColumnType::YesNo, 0}}},
        {QStringLiteral("INEXTB"),
         {{QStringLiteral("ProductCode"), ColumnType::Long, 0},
          {QStringLiteral("DESCRIPTION"), ColumnType::Text, 50},
          {QStringLiteral("TYPE"), ColumnType::Text, 10}}},
        {QStringLiteral("TRANS"),
         {{QStringLiteral("TransID"), ColumnType::Long, 0},
          {QStringLiteral("CLIENTID"), ColumnType::Long, 0},
          {QStringLiteral("ProductCode"), ColumnType::Long, 0},
          {QStringLiteral("DATE"), ColumnType::DateTime, 0},
          {QStringLiteral("Total Amount Due"), moneyType, 0},
          {QStringLiteral("Amount Paid"), moneyType, 0}}},
    };
}

// A native value as the Access column takes it: Yes/No from a number, numbers and texts as stored.
Value valueOf(sqlite3_stmt* statement, int index, ColumnType type) {
    // The cell's stored type decides the branch, not the column's declared type. An integer 2
    // becomes true in a YesNo column and stays 2 in a Long column.
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_NULL:
        return std::monostate();
    case SQLITE_INTEGER:
        if (type == ColumnType::YesNo)
            return sqlite3_column_int64(statement, index) != 0;
        return std::int64_t(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT:
        if (type == ColumnType::YesNo)
            return sqlite3_column_double(statement, index) != 0;
        return sqlite3_column_double(statement, index);
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, index)),
                                 sqlite3_column_bytes(statement, index));
    }
}

void copyTable(sqlite3* native, const TableCopy& table, JetFileWriter& writer) {
    QStringList names;
    for (const Column& column : table.columns)
        names << db::quoteIdentifier(column.name);
    // ORDER BY rowid keeps the native file's row order in the copy.
    const db::SqliteStatement select = db::prepareSqlite(
        native, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(names.join(", "), table.name));
    writer.beginTable(table.name, table.columns);
    // One buffer is reused for every row; each slot is overwritten before addRow.
    std::vector<Value> row(table.columns.size());
    while (db::checkSqlite(native, sqlite3_step(select.get()), QStringLiteral("reading ") + table.name) ==
           SQLITE_ROW) {
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            row[i] = valueOf(select.get(), int(i), table.columns[i].type);
        writer.addRow(row);
    }
    writer.endTable();
}

} // namespace

void writeBillingJetFile(const std::filesystem::path& native, const std::filesystem::path& out,
                         const BillingJetOptions& options) {
    std::error_code error;
    // symlink_status counts a symlink at out as existing, even when it points nowhere. If the
    // status check fails, error receives the failure and exists returns false instead of throwing.
    if (std::filesystem::exists(std::filesystem::symlink_status(out, error)))
        throw demo::OutputExists(out.string() + " already exists; it is left as it is");
    const db::SqliteDb source = db::openSqlite(QString::fromStdString(native.string()), SQLITE_OPEN_READONLY);
    demo::TemporaryFile temporary(out);
    {
        JetFileWriter writer(temporary.path());
        for (const TableCopy& table : billingTables(options.money))
            copyTable(source.get(), table, writer);
        writer.finish();
    }
    // out appears only after every table has been copied and finish has returned.
    temporary.publishAs(out);
}

} // namespace yvo::jetmake
