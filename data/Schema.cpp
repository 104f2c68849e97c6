/*
 * Runs the built-in schema SQL and the report-index SQL on an open SQLite handle, turning any
 * failure into a DbError that names what was being created.
 */
#include "data/Schema.h"

#include "platform/db/DbError.h"

#include <memory>
#include <sqlite3.h>
#include <string>

namespace yvo::data {

namespace {

// The std::string copy supplies the terminating NUL that sqlite3_exec needs; the unique_ptr frees
// SQLite's message before the throw, and sqlite3_errstr gives a text when no message came back.
void run(sqlite3* db, std::string_view text, const char* what) {
    const std::string sql(text);
    char* rawError = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &rawError);
    const std::unique_ptr<char, decltype(&sqlite3_free)> error(rawError, &sqlite3_free);
    if (rc != SQLITE_OK)
        throw db::DbError(
            QStringLiteral("Cannot create the %1: %2")
                .arg(QLatin1String(what), QString::fromUtf8(error ? error.get() : sqlite3_errstr(rc))));
}

} // namespace

void createBillingSchema(sqlite3* db) {
    run(db, billingSchemaSql(), "billing tables");
}

// Plain CREATE INDEX without IF NOT EXISTS, so running this on a file that already has these
// indexes fails.
std::string_view reportIndexesSql() {
    return "CREATE INDEX TRANS_CATEGORY_DATE ON TRANS (ProductCode, DATE, [Total Amount Due], [Amount "
           "Paid]);\n"
           "CREATE INDEX INEXTB_TYPE_CATEGORY ON INEXTB (TYPE, DESCRIPTION);\n";
}

void createReportIndexes(sqlite3* db) {
    run(db, reportIndexesSql(), "report indexes");
}

} // namespace yvo::data
