#pragma once
// The links of the three reports' rows, made by their commands from the rows the report is about to
// lay out (the row's number is its place in the query) and the snapshot of the billing file the
// report reads, which the links keep alive, so what a link opens agrees with the row:
// - a Summary row (a category) opens the Detailed report of that category alone, same dates;
// - a Detailed row (a client in a category) opens the transactions list of that client, category
//   and dates;
// - an Open Invoices row opens the transactions list of its client and category, all dates.
// A row names its client by the names the report groups by; the link looks them up, so clients of
// one name are listed together, as the Detailed report adds them up.

#include "app/ReportChoice.h"

#include <functional>
#include <memory>

namespace yvo::db {
class FileSnapshot;
class Query;
} // namespace yvo::db
namespace yvo::report {
class RowLinks;
}

namespace yvo::app {

using SnapshotPtr = std::shared_ptr<const db::FileSnapshot>;

// The report commands a link runs (ReportCommands' own), on the snapshot given.
struct LinkCommands {
    std::function<void(const ReportChoice&, SnapshotPtr)> detailedReport;
    std::function<void(const TransactionsChoice&, SnapshotPtr)> transactions;
};

std::shared_ptr<report::RowLinks> summaryLinks(const LinkCommands& commands, db::Query& summary,
                                               const ReportChoice& choice, SnapshotPtr snapshot);
std::shared_ptr<report::RowLinks> detailedLinks(const LinkCommands& commands, db::Query& detail,
                                                const ReportChoice& choice, SnapshotPtr snapshot);
std::shared_ptr<report::RowLinks> openInvoiceLinks(const LinkCommands& commands, db::Query& openAccount,
                                                   SnapshotPtr snapshot);

} // namespace yvo::app
