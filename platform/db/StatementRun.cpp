/*
 * Runs one statement on the command's snapshot of the billing file and reads its whole result into
 * a Snapshot, and turns a query's parameters into bindings the statement takes. runStatement takes
 * the connection's snapshot, prepares and binds the statement, types each column, then steps every
 * row before waiting, when asked, for the snapshot's row check. Cancellation is checked before the
 * work, while stepping and after the last row, and each case throws Cancelled.
 */
#include "platform/db/StatementRun.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Interruption.h"
#include "platform/db/Parameter.h"
#include "platform/db/Source.h"
#include "platform/db/Sqlite.h"
#include "platform/text/Regional.h"
#include "platform/text/SerialDate.h"

#include <sqlite3.h>

namespace yvo::db {

std::unique_ptr<Snapshot> runStatement(Connection& connection, const QByteArray& text,
                                       const std::vector<Binding>& parameters, const QString& name,
                                       Interruption& interruption, bool awaitCheckedRows) {
    // The shared pointer keeps this snapshot's database alive for the whole run, even if the
    // source moves on to a fresher snapshot meanwhile.
    const std::shared_ptr<const FileSnapshot> file = connection.snapshot();
    if (interruption.requested())
        throw Cancelled();
    if (awaitCheckedRows)
        file->throwIfCheckFailed();
    sqlite3* db = file->database();
    // A statement whose rows await the check stops as soon as the check fails.
    const Interruption::Scope stoppable(interruption, db,
                                        awaitCheckedRows ? file->rowCheckFailed() : nullptr);
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr);
    // Wrapped before the prepare result is checked, so the statement is still owned when
    // checkSqlite throws.
    SqliteStatement statement(raw);
    checkSqlite(db, prepared, name);
    // Text holding only whitespace or comments prepares without error but yields a null statement.
    if (!statement)
        throw DbError(QStringLiteral("%1: The query holds no SQL statement").arg(name));

    for (const Binding& parameter : parameters) {
        // Index 0 means the statement names no such parameter, so extra parameters are skipped;
        // any parameter the statement names but the list lacks stays NULL.
        const int index = sqlite3_bind_parameter_index(statement.get(), parameter.name.constData());
        if (index == 0)
            continue;
        switch (parameter.kind) {
        case Binding::Null:
            checkSqlite(db, sqlite3_bind_null(statement.get(), index), name);
            break;
        case Binding::Serial:
            checkSqlite(db, sqlite3_bind_double(statement.get(), index, parameter.serial), name);
            break;
        case Binding::Text:
            checkSqlite(db,
                        sqlite3_bind_text(statement.get(), index, parameter.text.constData(),
                                          int(parameter.text.size()), SQLITE_STATIC),
                        name);
            break;
        }
    }

    auto snapshot = std::make_unique<Snapshot>();
    snapshot->fileStamp = file->fileStamp();
    const int columns = sqlite3_column_count(statement.get());
    snapshot->columns.resize(std::size_t(columns));
    for (int c = 0; c < columns; ++c) {
        snapshot->columns[std::size_t(c)].name = QString::fromUtf8(sqlite3_column_name(statement.get(), c));
        const char* table = sqlite3_column_table_name(statement.get(), c);
        const char* origin = sqlite3_column_origin_name(statement.get(), c);
        // A column of serial dates reads as dates, whatever its declared type.
        const bool dates =
            table && origin && file->holdsDates(QString::fromUtf8(table), QString::fromUtf8(origin));
        snapshot->columns[std::size_t(c)].kind =
            dates ? FieldKind::DateTime : kindOfDeclaredType(sqlite3_column_decltype(statement.get(), c));
    }
    for (;;) {
        const int rc = sqlite3_step(statement.get());
        if (rc == SQLITE_DONE)
            break;
        // An interrupt nobody requested came from the row check's failure flag, so the next line
        // throws the check's own error instead of SQLite's.
        if (rc == SQLITE_INTERRUPT && interruption.requested())
            throw Cancelled();
        if (rc != SQLITE_ROW && awaitCheckedRows)
            file->throwIfCheckFailed(); // what stopped the statement
        checkSqlite(db, rc, name);
        for (int c = 0; c < columns; ++c)
            snapshot->columns[std::size_t(c)].append(statement.get(), c);
        ++snapshot->rows;
    }
    // Every row may be stepped before the background check has finished, so the result waits for
    // it; the wait gives up when the interruption is requested.
    if (awaitCheckedRows && !file->waitChecked([&] { return interruption.requested(); }))
        throw Cancelled();
    // A request that came as the last row was read still ends the command.
    if (interruption.requested())
        throw Cancelled();
    // A column whose declared type gave no kind, such as an expression, takes the kind its values
    // show.
    for (auto& column : snapshot->columns) {
        column.finish();
        if (column.kind == FieldKind::Unknown)
            column.kind = kindOfValues(column);
    }
    return snapshot;
}

std::vector<Binding> bindingsOf(const std::vector<std::unique_ptr<Parameter>>& parameters) {
    std::vector<Binding> result;
    for (const auto& parameter : parameters) {
        Binding binding;
        // SQLite named parameters carry the colon, so a parameter FROM binds ":FROM".
        binding.name = (":" + parameter->name()).toUtf8();
        const QVariant& value = parameter->value();
        if (value.isNull()) {
            binding.kind = Binding::Null;
        } else if (const auto date = text::parseShortDate(value.toString())) {
            // The text of a date in the user's short date format is compared as that date, as the
            // billing file's own engine reads it.
            binding.kind = Binding::Serial;
            binding.serial = text::toSerialDate(*date);
        } else {
            binding.kind = Binding::Text;
            binding.text = value.toString().toUtf8();
        }
        result.push_back(std::move(binding));
    }
    return result;
}

} // namespace yvo::db
