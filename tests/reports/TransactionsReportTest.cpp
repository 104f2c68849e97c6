// The transactions list over a fixture billing file, run through the report commands as yvo-export
// runs it: its rows and totals, and that the totals are the figures of the rows it explains, a
// Detailed row for the same client, category and dates, and the Open Invoices rows for all dates.
#include "app/ReportCommands.h"
#include "app/ReportModules.h"
#include "platform/export/Table.h"
#include "platform/report/Layout.h"
#include "platform/report/PreviewHost.h"
#include "platform/report/Report.h"
#include "tests/support/BillingFixture.h"

#include <QLocale>
#include <algorithm>
#include <gtest/gtest.h>

using namespace yvo;

namespace {

// Two clients, of whom two share their names (the Detailed report adds them up as one row), two
// categories; transactions from January to April 2024, one overpaid.
const QString kBilling =
    QStringLiteral("INSERT INTO INEXTB VALUES (1, 'Consulting', 'IN'), (2, 'Hosting', 'IN');"
                   "INSERT INTO CLIENTS VALUES (1, 'Anna', 'Smith', 'Acme', 0, 0, 0),"
                   "                           (2, 'Bob', 'Jones', NULL, 0, 0, 0),"
                   "                           (3, 'Anna', 'Smith', 'Acme', 0, 0, 0);"
                   "INSERT INTO TRANS VALUES (1, 1, 1, 45352, 1500, 1000)," // 3/1/2024
                   "                         (2, 1, 1, 45382.5, 200, 200)," // 3/31/2024 at noon
                   "                         (3, 1, 2, 45366, 80, 20),"     // 3/15/2024, Hosting
                   "                         (4, 2, 1, 45361, 300, 300),"   // 3/10/2024, Bob
                   "                         (5, 1, 1, 45306, 400, 0),"     // 1/15/2024
                   "                         (6, 3, 1, 45370, 90, 30),"     // 3/19/2024, the other Anna
                   "                         (7, 1, 1, 45383, 50, 60);");   // 4/1/2024, overpaid

// Keeps each report's data table and its pages' texts.
class Host : public report::PreviewHost {
public:
    void show(report::Report& report, const report::DataTable& data) override {
        names.push_back(report.name());
        tables.push_back(data());
        QStringList texts;
        for (const report::Page& page : report::layoutReport(report))
            for (const auto& row : page.textRows()) {
                QStringList line;
                for (const report::TextItem* text : row)
                    line << text->text();
                texts << line.join(QStringLiteral(" | "));
            }
        pages.push_back(texts);
    }
    std::vector<QString> names;
    std::vector<exporting::Table> tables;
    std::vector<QStringList> pages;
};

struct ListRun {
    test::BillingFixture fixture{kBilling};
    Host* host = nullptr;
    std::unique_ptr<app::ReportModules> modules;
    std::unique_ptr<app::ReportCommands> commands;

    ListRun() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        auto recording = std::make_unique<Host>();
        host = recording.get();
        report::setPreviewHost(std::move(recording));
        modules = std::make_unique<app::ReportModules>(fixture.file());
        commands = std::make_unique<app::ReportCommands>();
    }
    ~ListRun() {
        commands.reset();
        modules.reset();
        report::setPreviewHost(nullptr);
    }
    const exporting::Table& lastTable() const { return host->tables.back(); }
};

// The row of a table whose first columns are these texts.
const exporting::Table::Row* findRow(const exporting::Table& table, const QString& group,
                                     const QStringList& texts) {
    for (const auto& row : table.rows) {
        if (row.group != group)
            continue;
        bool same = true;
        for (qsizetype i = 0; i < texts.size(); ++i)
            same = same && row.values.at(std::size_t(i)).toString() == texts.at(i);
        if (same)
            return &row;
    }
    return nullptr;
}

} // namespace

TEST(TransactionsReport, ListsTheClientsTransactionsInDateOrderWithTotals) {
    ListRun r;
    r.commands->transactions({{1}, {1}, QDate(2024, 3, 1), QDate(2024, 3, 31)});
    ASSERT_EQ(r.host->names.back(), QStringLiteral("QRTransactions"));
    EXPECT_EQ(r.host->pages.back(), (QStringList{
                                        "Client Transactions",
                                        "Anna Smith, Acme: Consulting",
                                        "Paid date between 3/1/2024 to 3/31/2024",
                                        "Date | Category | Total Due | Total Paid | Balance",
                                        "3/1/2024 | Consulting | 1,500.00 | 1,000.00 | 500.00",
                                        "Total | 1,500.00 | 1,000.00 | 500.00",
                                    }))
        << "the end date's transaction at noon lies after the range, as in the Detailed report";

    r.commands->transactions({{1}, {1}, std::nullopt, std::nullopt});
    EXPECT_EQ(r.host->pages.back(), (QStringList{
                                        "Client Transactions",
                                        "Anna Smith, Acme: Consulting",
                                        "All dates",
                                        "Date | Category | Total Due | Total Paid | Balance",
                                        "1/15/2024 | Consulting | 400.00 | 0.00 | 400.00",
                                        "3/1/2024 | Consulting | 1,500.00 | 1,000.00 | 500.00",
                                        "3/31/2024 12:00:00 PM | Consulting | 200.00 | 200.00 | 0.00",
                                        "4/1/2024 | Consulting | 50.00 | 60.00 | -10.00",
                                        "Total | 2,150.00 | 1,260.00 | 890.00",
                                    }));

    r.commands->transactions({{2}, {2}, std::nullopt, std::nullopt});
    EXPECT_EQ(r.host->pages.back().mid(1), (QStringList{
                                               "Bob Jones: Hosting",
                                               "All dates",
                                               "0.00 | 0.00 | 0.00",
                                               "Total | 0.00 | 0.00 | 0.00",
                                           }))
        << "no transaction: as Open Invoices, one empty ruled row and zero totals";
}

// The list a row opens adds up to that row: a Detailed row (the clients of its names, its category,
// its dates) and, for all dates, the Open Invoices rows of a client and category.
TEST(TransactionsReport, TotalsEqualTheDetailedRowAndTheOpenInvoicesRows) {
    ListRun r;
    const app::ReportChoice march{QDate(2024, 3, 1), QDate(2024, 3, 31), {1, 2}, {true, true}};
    r.commands->detailedReport(march);
    const exporting::Table detailed = r.lastTable();
    struct Case {
        const char* why;
        QString category;
        QStringList names; // first, last, company
        app::TransactionsChoice list;
    };
    const Case cases[] = {
        {"two clients of one name are one Detailed row",
         "Consulting",
         {"Anna", "Smith", "Acme"},
         {{1, 3}, {1}, march.start, march.end}},
        {"a client without a company",
         "Consulting",
         {"Bob", "Jones", ""},
         {{2}, {1}, march.start, march.end}},
        {"another category of the same client",
         "Hosting",
         {"Anna", "Smith", "Acme"},
         {{1, 3}, {2}, march.start, march.end}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const exporting::Table::Row* row = findRow(detailed, c.category, c.names);
        ASSERT_NE(row, nullptr);
        r.commands->transactions(c.list);
        const exporting::Table& list = r.lastTable();
        EXPECT_DOUBLE_EQ(list.sum(2), row->values.at(3).toDouble());
        EXPECT_DOUBLE_EQ(list.sum(3), row->values.at(4).toDouble());
    }

    // Open Invoices, for all dates: the open rows of a client and category are the list's rows with
    // a balance due, and add up to the same balance.
    r.commands->openInvoices();
    const exporting::Table open = r.lastTable();
    r.commands->transactions({{1, 3}, {1}, std::nullopt, std::nullopt});
    const exporting::Table& list = r.lastTable();
    std::vector<double> openBalances, listBalances;
    for (const auto& row : open.rows)
        if (row.values.at(0).toString() == QLatin1String("Anna") &&
            row.values.at(3).toString() == QLatin1String("Consulting"))
            openBalances.push_back(row.values.at(7).toDouble());
    for (const auto& row : list.rows)
        if (row.values.at(4).toDouble() > 0)
            listBalances.push_back(row.values.at(4).toDouble());
    std::sort(openBalances.begin(), openBalances.end());
    std::sort(listBalances.begin(), listBalances.end());
    EXPECT_EQ(openBalances, (std::vector<double>{60, 400, 500}));
    EXPECT_EQ(listBalances, openBalances);
}
