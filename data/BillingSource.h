#pragma once
// What the data layer gives every billing file a connection opens: the check each fresh snapshot
// must pass (BillingCheck.h) and the report indexes of the billing tables, with the table whose
// statistics make SQLite's planner take them (docs/billing-database.md).

namespace yvo::db {
class Source;
}

namespace yvo::data {

// Gives source the billing check and the report indexes; a connection's source set-up.
void prepareBillingSource(db::Source& source);

} // namespace yvo::data
