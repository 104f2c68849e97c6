#pragma once
// The report commands apart from any window: the main window's handlers call them with what the
// user chose, and yvo-export calls them with what its command line says. They read the modules the
// program creates (dmYVO, dmOpenAccount and the three report forms, see ReportModules.h) and hand
// each report to the installed preview host.
//
// A Detailed or Summary command, in this order: prepares its query from the pristine SQL with the
// ticked categories and the two dates, and opens it; builds the income and expense totals line from
// the same snapshot of the billing file; hands the totals line and the date caption to the report's
// form; previews the report, its rows made links (ReportLinks.h). The Open Invoices command reopens its query
// and previews its report. The transactions list command, run from a row of a report or by yvo-export, opens
// the list of one client's transactions in a category and previews it.

#include "app/ReportChoice.h"
#include "app/ReportLinks.h"

#include <QString>
#include <memory>
#include <vector>

class TFRptTransactions;

namespace yvo::db {
class FileSnapshot;
class Query;
} // namespace yvo::db
namespace yvo::report {
struct ReportCommand;
}
namespace yvo::text {
class StringList;
}

namespace yvo::app {

class ReportCommands {
public:
    // Keeps pristine copies of the SQL of the three report queries of dmYVO, which must exist.
    ReportCommands();
    ~ReportCommands();
    ReportCommands(const ReportCommands&) = delete;
    ReportCommands& operator=(const ReportCommands&) = delete;

    // The number of categories in the billing file; never negative.
    int productCount() const;
    // The categories of a product type, in the order the query returns them.
    std::vector<Category> categories(ProductType type) const;

    // The three commands. Each reads the billing file once, so a report and its totals line agree.
    // A command for a report whose pages are still being produced does nothing: reopening its query
    // now would change the rows under the run and mix two states of the file in one preview.
    // Each runs on snapshot when one is given: a command opened from a row of another report reads
    // the file as that report did.
    void detailedReport(const ReportChoice& choice,
                        std::shared_ptr<const db::FileSnapshot> snapshot = nullptr);
    void summaryReport(const ReportChoice& choice,
                       std::shared_ptr<const db::FileSnapshot> snapshot = nullptr);
    void openInvoices();
    // The transactions list, on snapshot when one is given (the one the report it follows up was
    // made from), else on the file as it is now.
    void transactions(const TransactionsChoice& choice,
                      std::shared_ptr<const db::FileSnapshot> snapshot = nullptr);

    // A command kept with a report's pages (each command above records its own): whether it is one
    // of the three and its pages came from the billing file these commands read, and its run, the
    // same report with the same dates and categories on the file as it is now.
    bool canRunAgain(const QString& billingFile, const report::ReportCommand& command) const;
    void runAgain(const report::ReportCommand& command);

    const text::StringList& detailSQL() const { return *m_detailSQL; }
    const text::StringList& summarySQL() const { return *m_summarySQL; }
    const text::StringList& inExDetailSQL() const { return *m_inExDetailSQL; }
    // The totals line the last Detailed or Summary command built; empty before the first.
    const QString& netIncomeText() const { return m_netIncomeText; }

private:
    // The commands a row's link runs, nested in this command's wait.
    LinkCommands linkCommands();
    void prepareReportQuery(db::Query& query, const text::StringList& snapshot, const ReportChoice& choice);
    void ComputeNetIncome(const ReportChoice& choice);

    std::unique_ptr<text::StringList> m_detailSQL;
    std::unique_ptr<text::StringList> m_summarySQL;
    std::unique_ptr<text::StringList> m_inExDetailSQL;
    QString m_netIncomeText;
    // The transactions list and its query, made when first asked for.
    std::unique_ptr<db::Query> m_transactionsQuery;
    std::unique_ptr<TFRptTransactions> m_transactionsForm;
};

} // namespace yvo::app
