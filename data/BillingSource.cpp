#include "data/BillingSource.h"

#include "data/BillingCheck.h"
#include "platform/db/Source.h"

namespace yvo::data {

namespace {

// A covering index of TRANS by product code and date, and one of INEXTB by type and description,
// which spare the date-range report queries their sort of every transaction.
const std::vector<db::SnapshotIndex> kReportIndexes = {
    {QStringLiteral("TRANS"),
     {QStringLiteral("ProductCode"), QStringLiteral("DATE")},
     {QStringLiteral("Total Amount Due"), QStringLiteral("Amount Paid")},
     QStringLiteral("CREATE INDEX yvo_snapshot_trans_report ON TRANS (ProductCode, DATE, [Total Amount Due], "
                    "[Amount Paid])")},
    {QStringLiteral("INEXTB"),
     {QStringLiteral("TYPE"), QStringLiteral("DESCRIPTION")},
     {},
     QStringLiteral("CREATE INDEX yvo_snapshot_inextb_report ON INEXTB (TYPE, DESCRIPTION)")},
};

} // namespace

void prepareBillingSource(db::Source& source) {
    const QString fileName = source.fileName();
    source.setCheck(
        [fileName](db::FileSnapshot& snapshot) { return db::checkBillingSnapshot(snapshot, fileName); });
    // An Access file's copy holds only what the queries and the check read.
    source.setTablesRead(db::billingTablesRead());
    // SQLite's planner takes the indexes only with INEXTB's statistics.
    source.setReportIndexes({kReportIndexes, QStringLiteral("INEXTB")});
}

} // namespace yvo::data
