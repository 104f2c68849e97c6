#pragma once
// The tables and index of the native billing file, as data/schema.sql writes them; the text is built
// into the program, so a demo file, a test database and the documentation share one schema.

#include <string_view>

struct sqlite3;

namespace yvo::data {

// The SQL text of data/schema.sql.
std::string_view billingSchemaSql();

// Runs that text on an open, empty SQLite database; throws yvo::db::DbError with SQLite's message.
void createBillingSchema(sqlite3* db);

// The indexes the billing program is advised to create (docs/billing-database.md): with them the
// date-range reports read their transactions in category order and sort none. Demo files have them.
std::string_view reportIndexesSql();

// Runs that text on a database with the billing tables; throws yvo::db::DbError.
void createReportIndexes(sqlite3* db);

} // namespace yvo::data
