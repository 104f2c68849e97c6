#pragma once
// What the reports rely on of a billing file, checked once on each fresh snapshot: the tables
// CLIENTS, TRANS and INEXTB with the columns the queries read (names match ignoring case), serial
// dates in TRANS.DATE whatever its declared type, numeric, finite amounts (or no value, which SQL
// leaves out of sums and comparisons) whose sums stay far from overflowing, a client in CLIENTS for
// every transaction, and no ClientID or ProductCode twice. A report is thus never made from a file
// whose rows would drop out of it, count twice or add up wrongly.

#include "platform/db/BackgroundCheck.h"
#include "platform/db/TableColumns.h"

#include <QString>

namespace yvo::db {

class FileSnapshot;

// The tables and the columns of them that the report queries and this check read.
const TablesRead& billingTablesRead();

// Checks the tables and columns at once and marks TRANS.DATE as a date column of the snapshot;
// returns the check of the rows, which the snapshot runs beside the command's first queries. Each
// throws DbError with one message naming the file, and for a bad value the table, the column and
// the first offending row's key (for sums too large, the column), e.g. "YVO.mdb has no table
// INEXTB". fileName is the file the snapshot was read from.
RowCheck checkBillingSnapshot(FileSnapshot& snapshot, const QString& fileName);

} // namespace yvo::db
