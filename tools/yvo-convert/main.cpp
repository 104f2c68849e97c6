// yvo-convert IN.mdb OUT.sqlite: writes every table of an Access file (Jet 3, Jet 4, ACE) into a new
// SQLite file, under the tables' and columns' own names and with the value model of the native billing
// file (see platform/db/jet/JetReader.h). The file is read by the reader program beside this one
// (yvo-jet-reader), as the program reads it, so a damaged file on which libmdb crashes, loops or
// allocates without end gives one clear error. OUT is written under a temporary name beside it and
// renamed when complete; an existing OUT is never overwritten. Prints one line a table:
// "<table>: <n> rows".
#include "platform/cli/CommandLine.h"
#include "platform/db/DbError.h"
#include "platform/db/Sqlite.h"
#include "platform/db/jet/JetSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <sqlite3.h>

namespace {

const yvo::cli::Program kProgram{
    .name = "yvo-convert",
    .summary = "copy an Access file into a new SQLite file",
    .synopsis = {"IN.mdb OUT.sqlite"},
    .description =
        "Writes every table of the Access file IN.mdb (Jet 3, Jet 4 or ACE) into a new SQLite file\n"
        "OUT.sqlite, under the tables' and columns' own names and with the value model of Corvessa Report\n"
        "Generator's native billing file, and prints one line a table: \"<table>: <n> rows\".\n"
        "\n"
        "OUT.sqlite is written under a temporary name beside it and takes its name only when complete.\n"
        "An existing OUT.sqlite is never overwritten, and IN.mdb is only read.",
    .minArguments = 2,
    .maxArguments = 2,
    .exitStatus = "0 on success; 2 for wrong arguments; 1 when the Access file cannot be read or the SQLite\n"
                  "file cannot be written, with one line on standard error.",
    .examples = {{"", "yvo-convert YVO.mdb billing.sqlite"}},
    .seeAlso = {"yvo-export", "yvo-demo-db"},
};

void convert(const QString& in, const QString& out) {
    using namespace yvo::db;
    if (QFileInfo::exists(out))
        throw DbError(QStringLiteral("%1 exists already; it is not overwritten").arg(out));
    const QFileInfo target(out);
    QTemporaryFile partial(
        QDir(target.absolutePath()).filePath(target.fileName() + QStringLiteral(".XXXXXX")));
    if (!partial.open())
        throw DbError(QStringLiteral("%1 cannot be written: %2").arg(out, partial.errorString()));

    JetReadOptions everyTable;
    everyTable.tables.clear();
    const auto source = openJetSource(in, everyTable); // "<file> could not be read: <reason>"
    sqlite3* copy = source->database();
    {
        const SqliteDb file = openSqlite(partial.fileName(), SQLITE_OPEN_READWRITE);
        sqlite3_backup* backup = sqlite3_backup_init(file.get(), "main", copy, "main");
        if (!backup)
            checkSqlite(file.get(), sqlite3_errcode(file.get()), QStringLiteral("writing %1").arg(out));
        sqlite3_backup_step(backup, -1);
        checkSqlite(file.get(), sqlite3_backup_finish(backup), QStringLiteral("writing %1").arg(out));
    }
    if (!partial.rename(target.absoluteFilePath()))
        throw DbError(QStringLiteral("%1 cannot be written: %2").arg(out, partial.errorString()));
    partial.setAutoRemove(false);

    // The tables in the order the reader created them, which is the file's catalog order.
    const SqliteStatement tables = prepareSqlite(
        copy, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
    while (sqlite3_step(tables.get()) == SQLITE_ROW) {
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(tables.get(), 0)));
        const SqliteStatement count =
            prepareSqlite(copy, QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(name)));
        checkSqlite(copy, sqlite3_step(count.get()), QStringLiteral("counting the rows of %1").arg(name));
        std::printf("%s: %lld rows\n", name.toUtf8().constData(), sqlite3_column_int64(count.get(), 0));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (yvo::cli::answeredHelpOrVersion(kProgram, argc, argv))
        return 0;
    QCoreApplication app(argc, argv); // the reader program is found beside this one
    yvo::cli::Arguments arguments;
    try {
        arguments = yvo::cli::parse(kProgram, argc, argv);
    } catch (const yvo::cli::UsageError& error) {
        return yvo::cli::usageFailure(kProgram, error);
    }
    try {
        convert(QString::fromLocal8Bit(arguments.arguments()[0].c_str()),
                QString::fromLocal8Bit(arguments.arguments()[1].c_str()));
    } catch (const yvo::db::DbError& error) {
        std::fprintf(stderr, "yvo-convert: %s\n", error.what());
        return 1;
    }
    return 0;
}
