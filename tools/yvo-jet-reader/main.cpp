// yvo-jet-reader IN OUT [TABLE[:COLUMN,...]...]: copies the tables of the Access file IN (every table,
// or the ones named, matched ignoring case; of a table named with columns, only those) into the new
// SQLite file OUT, with the billing file's value model.
// The program runs it as a child process, so that libmdb crashing or looping on a damaged file cannot
// take the program with it. Exit code 0 on success; otherwise 1 and a last line on standard error
// "yvo-jet-reader: <reason>".
#include "platform/cli/CommandLine.h"
#include "platform/db/DbError.h"
#include "platform/db/Sqlite.h"
#include "platform/db/jet/JetReader.h"

#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer build has no cap on its address space (see limitReaderMemory), so it caps its resident
// memory instead.
extern "C" const char* __asan_default_options() {
    return "hard_rss_limit_mb=2048:abort_on_error=1";
}
#endif

namespace {

const yvo::cli::Program kProgram{
    .name = "yvo-jet-reader",
    .summary = "copy tables of an Access file into a new SQLite file",
    .synopsis = {"IN.mdb OUT.sqlite [TABLE[:COLUMN,...]...]"},
    .description =
        "Copies the tables of the Access file IN.mdb (every table, or the ones named, matched ignoring\n"
        "case) into the new SQLite file OUT.sqlite; of a table named with a colon and columns, only those\n"
        "columns (the ones it has). Corvessa Report Generator runs it to read an Access\n"
        "billing file; use yvo-convert to convert a file by hand.",
    .minArguments = 2,
    .maxArguments = -1,
    .exitStatus = "0 on success; 2 for wrong arguments; otherwise 1, with a last line on standard error.",
};

} // namespace

int main(int argc, char** argv) {
    if (yvo::cli::answeredHelpOrVersion(kProgram, argc, argv))
        return 0;
    yvo::cli::Arguments arguments;
    try {
        arguments = yvo::cli::parse(kProgram, argc, argv);
    } catch (const yvo::cli::UsageError& error) {
        return yvo::cli::usageFailure(kProgram, error);
    }
    // An empty part of MDBPATH makes libmdb loop for ever; the others change its encoding and output.
    for (const char* name : {"MDBPATH", "MDBICONV", "MDB_ICONV", "MDB_JET3_CHARSET", "MDBOPTS"})
        unsetenv(name);
    yvo::db::jet::limitReaderMemory();
    const std::vector<std::string>& names = arguments.arguments();
    const QString in = QString::fromLocal8Bit(names[0].c_str());
    const QString out = QString::fromLocal8Bit(names[1].c_str());
    yvo::db::TablesRead tables;
    for (std::size_t i = 2; i < names.size(); ++i) {
        const QString named = QString::fromLocal8Bit(names[i].c_str());
        const qsizetype colon = named.indexOf(QLatin1Char(':'));
        if (colon < 0)
            tables.push_back({named, {}});
        else
            tables.push_back({named.left(colon), named.mid(colon + 1).split(QLatin1Char(','))});
    }
    try {
        if (QFileInfo::exists(out))
            throw yvo::db::DbError(QStringLiteral("%1 exists already").arg(out));
        const auto file = yvo::db::jet::JetFile::open(in);
        // One thread writes the copy: no locking inside SQLite.
        const yvo::db::SqliteDb copy =
            yvo::db::openSqlite(out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
        yvo::db::execSqlite(copy.get(), QStringLiteral("PRAGMA journal_mode = OFF"));
        yvo::db::execSqlite(copy.get(), QStringLiteral("PRAGMA synchronous = OFF"));
        file->copyTo(copy.get(), tables);
    } catch (const yvo::db::DbError& error) {
        std::fprintf(stderr, "yvo-jet-reader: %s\n", error.what());
        return 1;
    }
    return 0;
}
