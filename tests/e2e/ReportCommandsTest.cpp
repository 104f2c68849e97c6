// The report buttons of the running program, pressed as a user presses them on a fixture billing
// file: what the pages of each preview hold for the dates, type and ticks chosen, in two locales;
// failing commands; the same report twice; commands started while a preview is open or still
// being generated, with the recording host and with the real preview window.

#include "data/YVODataModule.h"
#include "platform/db/Query.h"
#include "platform/preview/PreviewWindow.h"
#include "platform/text/StringList.h"
#include "platform/ui/ColorBitBtn.h"
#include "reports/RptDetailForm.h"
#include "reports/RptSummaryForm.h"
#include "tests/e2e/Program.h"
#include "tests/support/LiveWriter.h"

#include <QRadioButton>
#include <QTimer>

using namespace yvo::test;

namespace {

// Two clients, two income and two expense categories, and transactions in January to April 2024.
const QString kBilling = QStringLiteral(
    "INSERT INTO INEXTB VALUES (1, 'Consulting', 'IN'), (2, 'Hosting', 'IN'), (3, 'Rent', 'EX'),"
    "                          (4, 'Travel', 'EX');"
    "INSERT INTO CLIENTS VALUES (1, 'Anna', 'Smith', 'Acme', 0, 0, 0),"
    "                           (2, 'Bob', 'Jones', '\u00A2st Avenue Books', 1, 0, 0);" // coded 1st
    "INSERT INTO TRANS VALUES (1, 1, 1, 45352, 1500, 1000),"                            // 3/1/2024
    "                         (2, 2, 1, 45382, 200, 200),"                              // 3/31/2024
    "                         (3, 1, 2, 45366, 80, 20),"                                // 3/15/2024
    "                         (4, 2, 3, 45361, 300, 300),"                              // 3/10/2024
    "                         (5, 1, 4, 45351, 50, 50),"                                // 2/29/2024
    "                         (6, 2, 2, 45383, 99, 9),"                                 // 4/1/2024
    "                         (7, 1, 1, 45306, 400, 0),"   // 1/15/2024, nothing paid yet
    "                         (8, 2, 4, 45311, 60, 60);"); // 1/20/2024

// A travel expense of Anna's on 3/20/2024, partly paid: a new row in all three reports of March.
const QString kNewTravel = QStringLiteral("INSERT INTO TRANS VALUES (9, 1, 4, 45371, 70, 10);");

// --- The pages as the user reads them ----------------------------------------------------------

QString labelled(const QString& label, const QString& value) {
    // Gives just the label when the value is empty, otherwise "label | value". For example,
    // ("Total Due:", "80") gives "Total Due: | 80". ("Total Due:", "") gives "Total Due:", which
    // is the row the Detailed page shows when no category is ticked.
    return value.isEmpty() ? label : label + QStringLiteral(" | ") + value;
}

// A category of the Detailed report: its name, the heading row, a row per client, its subtotals.
QStringList category(const QString& name, const QStringList& rows, const QString& due, const QString& paid) {
    // The footer starts with its caption and gets the due and then the paid subtotal, skipping
    // either one that is empty. The Detailed page leaves a zero cell empty, so ("Consulting", ...,
    // "400", "") gives "Total by Category | 400".
    QStringList footer{QStringLiteral("Total by Category")};
    for (const QString& amount : {due, paid})
        if (!amount.isEmpty())
            footer << amount;
    // Builds the lines in page order: the category name, the fixed heading row, the client rows as
    // given, then the footer joined with the same " | " separator that lines() uses between cells.
    return QStringList{name, QStringLiteral("First Name | Last Name | Company | Total Due | Total Paid")} +
           rows + QStringList{footer.join(QStringLiteral(" | "))};
}

// The Detailed page is its title, the date line, every category's lines one after another, two
// labelled totals and the totals line. With no categories and empty amounts this leaves five
// lines: the title, the dates, "Total Due:", "Total Paid:" and the totals line.
QStringList detailed(const QString& dates, const QStringList& categories, const QString& due,
                     const QString& paid, const QString& totalsLine) {
    // The categories are already flat lists built with category(), so they are concatenated rather
    // than nested.
    return QStringList{QStringLiteral("Detailed Report"), dates} + categories +
           QStringList{labelled(QStringLiteral("Total Due:"), due),
                       labelled(QStringLiteral("Total Paid:"), paid), totalsLine};
}

// A product type of the Summary report: its name, the heading row, a row per category, its "SUM".
QStringList type(const QString& name, const QStringList& rows, const QString& due, const QString& paid) {
    // Unlike the Detailed footer, the "SUM" row always has both cells, because the Summary prints
    // zero as "0.00" rather than as an empty cell.
    return QStringList{name, QStringLiteral("Category | Total Due | Total Paid")} + rows +
           QStringList{QStringLiteral("SUM | %1 | %2").arg(due, paid)};
}

// Same shape as detailed(), but with the Summary title. The no-category steps pass the single line
// "0.00 | 0.00" as types, because the Summary still prints a bare sum row when it has no type at
// all.
QStringList summary(const QString& dates, const QStringList& types, const QString& due, const QString& paid,
                    const QString& totalsLine) {
    // The title and dates come first and the three total lines last, matching how detailed()
    // orders the Detailed page.
    return QStringList{QStringLiteral("Summary Report"), dates} + types +
           QStringList{labelled(QStringLiteral("Total Due:"), due),
                       labelled(QStringLiteral("Total Paid:"), paid), totalsLine};
}

// Open Invoices ignores the dates, type and ticks, so every step of the first test expects these
// same lines. It lists only the transactions with something left to pay: 1, 3, 6 and 7. Due is
// 1500 + 80 + 99 + 400 = 2079 and paid is 1000 + 20 + 9 + 0 = 1029, leaving 1050. Transactions 2,
// 4, 5 and 8 are fully paid and do not appear.
const QStringList kOpenInvoices = {
    "Outstanding Invoices",
    "First Name | Last Name | Company | Category | Date | Total Due | Total Paid | Balance",
    "Anna | Smith | Acme | Consulting | 3/1/2024 | 1,500.00 | 1,000.00 | 500.00",
    "Anna | Smith | Acme | Hosting | 3/15/2024 | 80.00 | 20.00 | 60.00",
    "Bob | Jones | \u00A2st Avenue Books | Hosting | 4/1/2024 | 99.00 | 9.00 | 90.00",
    "Anna | Smith | Acme | Consulting | 1/15/2024 | 400.00 | 0.00 | 400.00",
    "Total Due: | 2,079.00",
    "Total Paid: | 1,029.00",
    "Total Balance: | 1,050.00",
};

// The totals line both reports end with when no transaction matches: income, expense and net all
// zero, written in the net-income form.
const QString kNoIncomeNoExpense = QStringLiteral("Net Income : $0.00 - $0.00 = $0.00");

} // namespace

// --- What the pages hold ------------------------------------------------------------------------

TEST(ReportCommands, PagesFollowTheDatesTypeAndTicksChosenAndOpenInvoicesNone) {
    // Each test builds its own Program from the fixture. The steps then work through the global
    // main window Fmain that the program shows.
    Program p(kBilling);
    // One step of the walk through the main window's choices: a trace label, the action taken, and
    // the Detailed and Summary pages expected afterwards.
    struct Step {
        const char* why;
        std::function<void()> choose; // from the state the previous step left
        // The Detailed page keeps integers with thousands grouping, such as "1,500", and leaves
        // zero empty.
        QStringList detailed;
        // The Summary page shows two decimals without grouping, such as "1700.00", while its
        // totals line uses "$1,220.00".
        QStringList summary;
    };
    // The steps are cumulative, so their order matters. The first step shows the pickers start on
    // 3/15/2024, which leaves only transaction 3 (Hosting, 80 due, 20 paid). In March, income paid
    // is 1000 + 200 + 20 = 1220 and expense paid is 300, so the totals line reads 1220 - 300 =
    // 920. Due amounts enter the Total Due row only. Transaction 5 (2/29) and transaction 6 (4/1)
    // fall outside March.
    const Step steps[] = {
        {"at start: today in both pickers, Both, every category ticked", [] {},
         detailed("Paid date between 3/15/2024 to 3/15/2024",
                  category("Hosting", {"Anna | Smith | Acme | 80 | 20"}, "80", "20"), "80", "20",
                  "Total Income = $20.00"),
         summary("Paid date between 3/15/2024 to 3/15/2024",
                 type("Income", {"Hosting | 80.00 | 20.00"}, "80.00", "20.00"), "80.00", "20.00",
                 "Total Income = $20.00")},
        {"March typed into the pickers", [] { Program::typeDates("3/1/2024", "3/31/2024"); },
         detailed(
             "Paid date between 3/1/2024 to 3/31/2024",
             category("Consulting",
                      {"Anna | Smith | Acme | 1,500 | 1,000", "Bob | Jones | 1st Avenue Books | 200 | 200"},
                      "1,700", "1,200") +
                 category("Hosting", {"Anna | Smith | Acme | 80 | 20"}, "80", "20") +
                 category("Rent", {"Bob | Jones | 1st Avenue Books | 300 | 300"}, "300", "300"),
             "2,080", "1,520", "Net Income : $1,220.00 - $300.00 = $920.00"),
         summary("Paid date between 3/1/2024 to 3/31/2024",
                 type("Expense", {"Rent | 300.00 | 300.00"}, "300.00", "300.00") +
                     type("Income", {"Consulting | 1700.00 | 1200.00", "Hosting | 80.00 | 20.00"}, "1780.00",
                          "1220.00"),
                 "2080.00", "1520.00", "Net Income : $1,220.00 - $300.00 = $920.00")},
        {"Hosting unticked", [] { Program::tick(1, false); },
         detailed(
             "Paid date between 3/1/2024 to 3/31/2024",
             category("Consulting",
                      {"Anna | Smith | Acme | 1,500 | 1,000", "Bob | Jones | 1st Avenue Books | 200 | 200"},
                      "1,700", "1,200") +
                 category("Rent", {"Bob | Jones | 1st Avenue Books | 300 | 300"}, "300", "300"),
             "2,000", "1,500", "Net Income : $1,200.00 - $300.00 = $900.00"),
         summary("Paid date between 3/1/2024 to 3/31/2024",
                 type("Expense", {"Rent | 300.00 | 300.00"}, "300.00", "300.00") +
                     type("Income", {"Consulting | 1700.00 | 1200.00"}, "1700.00", "1200.00"),
                 "2000.00", "1500.00", "Net Income : $1,200.00 - $300.00 = $900.00")},
        {"only the expense Rent ticked", [] { Program::tickOnly({"Rent"}); },
         detailed("Paid date between 3/1/2024 to 3/31/2024",
                  category("Rent", {"Bob | Jones | 1st Avenue Books | 300 | 300"}, "300", "300"), "300",
                  "300", "Total Expense = $300.00"),
         summary("Paid date between 3/1/2024 to 3/31/2024",
                 type("Expense", {"Rent | 300.00 | 300.00"}, "300.00", "300.00"), "300.00", "300.00",
                 "Total Expense = $300.00")},
        {"Income chosen: only its categories, all ticked again", [] { Fmain->RBIncome->click(); },
         detailed(
             "Paid date between 3/1/2024 to 3/31/2024",
             category("Consulting",
                      {"Anna | Smith | Acme | 1,500 | 1,000", "Bob | Jones | 1st Avenue Books | 200 | 200"},
                      "1,700", "1,200") +
                 category("Hosting", {"Anna | Smith | Acme | 80 | 20"}, "80", "20"),
             "1,780", "1,220", "Total Income = $1,220.00"),
         summary("Paid date between 3/1/2024 to 3/31/2024",
                 type("Income", {"Consulting | 1700.00 | 1200.00", "Hosting | 80.00 | 20.00"}, "1780.00",
                      "1220.00"),
                 "1780.00", "1220.00", "Total Income = $1,220.00")},
        {"Expense chosen and February typed",
         [] {
             // Expense is chosen before the dates are typed, so February is searched among the
             // expense categories, which are all ticked again. That leaves only transaction 5,
             // Travel 50/50.
             Fmain->RBExpense->click();
             Program::typeDates("2/1/2024", "2/29/2024");
         },
         detailed("Paid date between 2/1/2024 to 2/29/2024",
                  category("Travel", {"Anna | Smith | Acme | 50 | 50"}, "50", "50"), "50", "50",
                  "Total Expense = $50.00"),
         summary("Paid date between 2/1/2024 to 2/29/2024",
                 type("Expense", {"Travel | 50.00 | 50.00"}, "50.00", "50.00"), "50.00", "50.00",
                 "Total Expense = $50.00")},
        {"no category ticked: no data rows and three zero amounts",
         [] { Fmain->UnCheckAllRzBitBtn->click(); },
         detailed("Paid date between 2/1/2024 to 2/29/2024", {}, "", "", kNoIncomeNoExpense),
         summary("Paid date between 2/1/2024 to 2/29/2024", {"0.00 | 0.00"}, "0.00", "0.00",
                 kNoIncomeNoExpense)},
        {"Both again, every row ticked, and a start date after the end date, passed on as it is",
         [] {
             // Both is chosen first. Unchecking and then checking all is what brings back every
             // row of the full category list. The reversed dates then match no transaction, and
             // the reports print them unchanged rather than swapping them.
             Fmain->RBBoth->click();
             Fmain->UnCheckAllRzBitBtn->click();
             Fmain->CheckAllRzBitBtn->click();
             Program::typeDates("3/31/2024", "3/1/2024");
         },
         detailed("Paid date between 3/31/2024 to 3/1/2024", {}, "", "", kNoIncomeNoExpense),
         summary("Paid date between 3/31/2024 to 3/1/2024", {"0.00 | 0.00"}, "0.00", "0.00",
                 kNoIncomeNoExpense)},
        {"more expense than income: the difference in the negative pattern",
         [] { Program::typeDates("3/10/2024", "3/15/2024"); },
         detailed("Paid date between 3/10/2024 to 3/15/2024",
                  category("Hosting", {"Anna | Smith | Acme | 80 | 20"}, "80", "20") +
                      category("Rent", {"Bob | Jones | 1st Avenue Books | 300 | 300"}, "300", "300"),
                  "380", "320", "Net Income : $20.00 - $300.00 = ($280.00)"),
         summary("Paid date between 3/10/2024 to 3/15/2024",
                 type("Expense", {"Rent | 300.00 | 300.00"}, "300.00", "300.00") +
                     type("Income", {"Hosting | 80.00 | 20.00"}, "80.00", "20.00"),
                 "380.00", "320.00", "Net Income : $20.00 - $300.00 = ($280.00)")},
        {"income due but nothing paid: only the expense line; a zero cell is empty in the Detailed",
         [] { Program::typeDates("1/1/2024", "1/31/2024"); },
         detailed("Paid date between 1/1/2024 to 1/31/2024",
                  category("Consulting", {"Anna | Smith | Acme | 400"}, "400", "") +
                      category("Travel", {"Bob | Jones | 1st Avenue Books | 60 | 60"}, "60", "60"),
                  "460", "60", "Total Expense = $60.00"),
         summary("Paid date between 1/1/2024 to 1/31/2024",
                 type("Expense", {"Travel | 60.00 | 60.00"}, "60.00", "60.00") +
                     type("Income", {"Consulting | 400.00 | 0.00"}, "400.00", "0.00"),
                 "460.00", "60.00", "Total Expense = $60.00")},
    };
    // Each step runs all three commands from the state it has just chosen. The Open Invoices page
    // is checked every time, to show that the choices do not reach it.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        step.choose();
        // Taken after the step's choice and before any command, so the check at the end of the
        // step can show that running the reports left the dates, type and ticks as they were.
        const QStringList chosen = mainWindowChoices();
        const auto detailedPreview = p.run(Fmain->DetailedReportRzBitBtn);
        const auto summaryPreview = p.run(Fmain->SummaryReportRzBitBtn);
        const auto openInvoices = p.run(Fmain->OpenInvoicesRzBitBtn);
        // If any command showed no preview, the texts of the error boxes shown so far are printed
        // to say why.
        ASSERT_TRUE(detailedPreview && summaryPreview && openInvoices)
            << p.errors().join(u'\n').toStdString();
        // The report name tells which report generated the preview, so a command opening the wrong
        // report fails here even if the lines happened to match.
        EXPECT_EQ(detailedPreview->report, QStringLiteral("QRClient"));
        EXPECT_EQ(lines(*detailedPreview), step.detailed);
        EXPECT_EQ(summaryPreview->report, QStringLiteral("QRCat"));
        EXPECT_EQ(lines(*summaryPreview), step.summary);
        EXPECT_EQ(openInvoices->report, QStringLiteral("QRopenAccount"));
        EXPECT_EQ(lines(*openInvoices), kOpenInvoices);
        EXPECT_EQ(mainWindowChoices(), chosen); // a command changes none of the choices
    }
    // None of the ten steps may have shown an error box.
    EXPECT_TRUE(p.errors().isEmpty()) << p.errors().join(u'\n').toStdString();
}

// The same data read under German settings. Dates become dd.MM.yyyy, thousands are grouped with
// '.', decimals use ',', and the currency follows the amount after a no-break space.
TEST(ReportCommands, DatesAndAmountsFollowTheLocale) {
    Program p(kBilling, QLocale(QLocale::German, QLocale::Germany));
    // The currency suffix, built once and appended to each amount of the totals line.
    const QString euro = QStringLiteral("\u00A0\u20AC");
    // The dates must be typed in the locale's own format for the pickers to take them.
    Program::typeDates("01.03.2024", "31.03.2024");
    const auto detailedPreview = p.run(Fmain->DetailedReportRzBitBtn);
    ASSERT_TRUE(detailedPreview) << p.errors().join(u'\n').toStdString();
    // The Detailed amounts keep their integer form with '.' grouping: "1.500" where en-US shows
    // "1,500".
    EXPECT_EQ(
        lines(*detailedPreview),
        detailed(
            "Paid date between 01.03.2024 to 31.03.2024",
            category("Consulting",
                     {"Anna | Smith | Acme | 1.500 | 1.000", "Bob | Jones | 1st Avenue Books | 200 | 200"},
                     "1.700", "1.200") +
                category("Hosting", {"Anna | Smith | Acme | 80 | 20"}, "80", "20") +
                category("Rent", {"Bob | Jones | 1st Avenue Books | 300 | 300"}, "300", "300"),
            "2.080", "1.520", "Net Income : 1.220,00" + euro + " - 300,00" + euro + " = 920,00" + euro));

    // For 10.03 to 15.03 only transactions 3 and 4 match. The net 20 - 300 comes out as "-280,00
    // €" here, with a leading minus, where en-US shows "($280.00)".
    Program::typeDates("10.03.2024", "15.03.2024");
    const auto summaryPreview = p.run(Fmain->SummaryReportRzBitBtn);
    ASSERT_TRUE(summaryPreview);
    EXPECT_EQ(lines(*summaryPreview),
              summary("Paid date between 10.03.2024 to 15.03.2024",
                      type("Expense", {"Rent | 300,00 | 300,00"}, "300,00", "300,00") +
                          type("Income", {"Hosting | 80,00 | 20,00"}, "80,00", "20,00"),
                      "380,00", "320,00",
                      "Net Income : 20,00" + euro + " - 300,00" + euro + " = -280,00" + euro));

    const auto openInvoices = p.run(Fmain->OpenInvoicesRzBitBtn);
    ASSERT_TRUE(openInvoices);
    const QStringList open = lines(*openInvoices);
    // The German Open Invoices page has the same rows in the same order as the en-US one. Only the
    // first data row and the balance total are compared in full.
    ASSERT_EQ(open.size(), kOpenInvoices.size());
    EXPECT_EQ(open[2],
              QStringLiteral("Anna | Smith | Acme | Consulting | 01.03.2024 | 1.500,00 | 1.000,00 | 500,00"));
    EXPECT_EQ(open.last(), QStringLiteral("Total Balance: | 1.050,00"));
}

// Every command is run twice with nothing changed in between. The pages and the SQL behind them
// must come out the same both times.
TEST(ReportCommands, ARunClosedAndRunAgainWithNothingChangedGivesTheSamePagesAndSql) {
    Program p(kBilling);
    // March is typed and one category is unticked before the runs, so the SQL compared below is
    // the one built for these choices.
    Program::typeDates("3/1/2024", "3/31/2024");
    Program::tick(2, false);
    // Each report command is paired with the query it rebuilds. Open Invoices has none here, so
    // only its pages are compared.
    const std::pair<QAbstractButton*, yvo::db::Query*> buttons[] = {
        {Fmain->DetailedReportRzBitBtn, dmYVO->QDetailReport},
        {Fmain->SummaryReportRzBitBtn, dmYVO->QSummary},
        {Fmain->OpenInvoicesRzBitBtn, nullptr},
    };
    for (const auto& [button, query] : buttons) {
        SCOPED_TRACE(button->text().toStdString());
        const auto first = p.run(button);
        // Both SQL texts are read right after the first run, before the second run can change
        // them.
        const QStringList firstSql = query ? query->sql().lines() : QStringList();
        // QInExDetail is read after every command, including Open Invoices, but it is compared
        // only for the two commands that have a query.
        const QStringList firstTotalsSql = dmYVO->QInExDetail->sql().lines();
        const auto second = p.run(button);
        ASSERT_TRUE(first && second);
        // An empty first page would make the equality check below pass trivially, so emptiness is
        // ruled out first.
        EXPECT_FALSE(lines(*first).isEmpty());
        // The records are compared, not just the printed lines, so a difference in rows that print
        // the same still fails.
        EXPECT_EQ(records(*second), records(*first));
        if (query) {
            EXPECT_EQ(query->sql().lines(), firstSql); // the filter never piles up
            EXPECT_EQ(dmYVO->QInExDetail->sql().lines(), firstTotalsSql);
        }
    }
    // Neither of the two runs of any command may have shown an error box.
    EXPECT_TRUE(p.errors().isEmpty());
}

// --- Failing commands ---------------------------------------------------------------------------

TEST(ReportErrors, AMissingDatabaseShowsTheErrorBoxForEachCommandAndNoPreview) {
    // The program starts without its database file, so every command has to fail at its first
    // access to it.
    Program p{Program::NoDatabase{}};
    // Any boxes shown while the program starts are not counted against the three commands.
    const int atStart = int(p.errors().size());
    for (QAbstractButton* button :
         {Fmain->DetailedReportRzBitBtn, Fmain->SummaryReportRzBitBtn, Fmain->OpenInvoicesRzBitBtn}) {
        SCOPED_TRACE(button->text().toStdString());
        // Counted per command so that exactly one new box is required for each one.
        const int before = int(p.errors().size());
        EXPECT_FALSE(p.run(button));
        ASSERT_EQ(p.errors().size(), before + 1);
        // The message is checked in three pieces because its middle holds the directory part of
        // the path. Only the file name at its end is compared.
        EXPECT_TRUE(p.errors().last().startsWith(QStringLiteral("Could not find file ")));
        EXPECT_TRUE(p.errors().last().contains(QStringLiteral("/YVO.mdb'.\n")));
        EXPECT_TRUE(p.errors().last().endsWith(QStringLiteral(", or a link to it named YVO.mdb.")));
        // A failed command must leave the main window up, so the next button in the loop is
        // pressed on a live window.
        EXPECT_TRUE(Fmain->isVisible()); // the window stays, and the next command starts afresh
    }
    // Three boxes in all, one per command and none extra.
    EXPECT_EQ(p.errors().size(), atStart + 3);
    // A failing command records no preview at all.
    EXPECT_TRUE(p.previews().empty());
}

// A broken file is repaired in the same program, so the test shows that a failed run leaves
// nothing behind that stops the next run.
TEST(ReportErrors, AFailingQueryShowsTheErrorBoxAndNoPreviewUntilTheFileIsRight) {
    // Each case breaks the file with one SQL statement and undoes it with another. The flags say
    // which commands still show a preview, and message is the part of the error box that is
    // checked.
    struct Case {
        const char* why;
        const char* breaks;
        const char* repairs;
        bool detailed, summary, openInvoices; // which commands still show a preview
        const char* message;
    };
    const Case cases[] = {
        {"the transactions table is gone", "ALTER TABLE TRANS RENAME TO GONE;",
         "ALTER TABLE GONE RENAME TO TRANS;", false, false, false, "YVO.mdb has no table TRANS."},
        {"the categories lost their type: every command refuses the file, Open Invoices too",
         "ALTER TABLE INEXTB RENAME COLUMN TYPE TO KIND;", "ALTER TABLE INEXTB RENAME COLUMN KIND TO TYPE;",
         false, false, false, "YVO.mdb: table INEXTB has no column TYPE."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh Program per case, so the first case's broken and repaired file does not carry
        // into the second.
        Program p(kBilling);
        Program::typeDates("3/1/2024", "3/31/2024");
        // These March runs set the totals line and the report forms' texts that the failed
        // commands must leave untouched.
        ASSERT_TRUE(p.run(Fmain->DetailedReportRzBitBtn));
        ASSERT_TRUE(p.run(Fmain->SummaryReportRzBitBtn));
        const QString totalsLine = Fmain->netIncomeText();
        // The dates are changed before the file is broken. A later successful run can then be told
        // apart from the March one by its totals line.
        Program::typeDates("3/10/2024", "3/15/2024");
        p.file().exec(QLatin1String(c.breaks));

        const std::pair<QAbstractButton*, bool> commands[] = {{Fmain->DetailedReportRzBitBtn, c.detailed},
                                                              {Fmain->SummaryReportRzBitBtn, c.summary},
                                                              {Fmain->OpenInvoicesRzBitBtn, c.openInvoices}};
        for (const auto& [button, previews] : commands) {
            SCOPED_TRACE(button->text().toStdString());
            const int before = int(p.errors().size());
            EXPECT_EQ(bool(p.run(button)), previews);
            // A command that still previews must show no box. One that fails must show exactly
            // one.
            EXPECT_EQ(p.errors().size(), before + (previews ? 0 : 1));
            // The emptiness check keeps last() from being called on an empty list.
            if (!previews && !p.errors().isEmpty()) {
                EXPECT_TRUE(p.errors().last().contains(QLatin1String(c.message)))
                    << p.errors().last().toStdString();
            }
        }
        // The totals line and the report forms' texts are those of the last run that got through.
        EXPECT_EQ(Fmain->netIncomeText(), totalsLine);
        // The Detailed form still holds March's texts, even though the pickers now show 3/10 to
        // 3/15.
        EXPECT_EQ(FrptDetail->NetIncomeText, totalsLine);
        EXPECT_EQ(FrptDetail->PaidDateText, QStringLiteral("Paid date between 3/1/2024 to 3/31/2024"));
        EXPECT_EQ(FRptSummary->PaidDateText, QStringLiteral("Paid date between 3/1/2024 to 3/31/2024"));

        // Once the file is undone, the next Detailed run must succeed without a box and reflect
        // the dates typed before the failures: $20.00 - $300.00 = ($280.00).
        p.file().exec(QLatin1String(c.repairs));
        const int before = int(p.errors().size());
        const auto again = p.run(Fmain->DetailedReportRzBitBtn);
        ASSERT_TRUE(again);
        EXPECT_EQ(lines(*again).last(), QStringLiteral("Net Income : $20.00 - $300.00 = ($280.00)"));
        EXPECT_EQ(p.errors().size(), before);
    }
}

// --- A billing program writing all the while ------------------------------------------------------

// The amount of a money text as the pages print it: "$1,220.00" or "1220.00".
double amountOf(QString text) {
    // For example, "$1,220.00" becomes "1220.00", which parses as 1220, and the Summary's
    // "1220.00" parses to the same value. The test reads only income amounts, which this data
    // keeps non-negative.
    text.remove(QLatin1Char('$')).remove(QLatin1Char(','));
    return text.toDouble();
}

TEST(ReportConsistency, TheSummarysIncomeSubtotalIsTheTotalsLinesIncomeWhileTheBillingProgramWrites) {
    // The test runs once with each SQLite journal mode, each time on a fresh program and file.
    for (const bool wal : {false, true}) {
        SCOPED_TRACE(wal ? "WAL" : "rollback journal");
        Program p(kBilling);
        Program::typeDates("3/1/2024", "3/31/2024");
        // The writer keeps adding Consulting transactions on 3/15/2024, with 10 due and 10 paid,
        // which falls inside March. Each commit raises both the income subtotal and the totals
        // line by 10. The two can only agree if both are read from the same state of the file.
        LiveWriter writer(p.file().file(), wal,
                          "INSERT INTO TRANS (CLIENTID, ProductCode, DATE, [Total Amount Due], [Amount Paid])"
                          " VALUES (1, 1, 45366, 10, 10)",
                          100); // a commit every tenth of a millisecond or so: one between any two queries
        // Eight runs, each of which may fall between commits.
        for (int run = 0; run < 8; ++run) {
            const auto preview = p.run(Fmain->SummaryReportRzBitBtn);
            ASSERT_TRUE(preview) << p.errors().join(u'\n').toStdString();
            const QStringList page = lines(*preview);
            // "Income", its heading, its categories, then "SUM | due | paid".
            const qsizetype sum = page.indexOf(QStringLiteral("Income"));
            ASSERT_GE(sum, 0);
            const auto subtotal = std::find_if(page.begin() + sum, page.end(), [](const QString& line) {
                return line.startsWith(QLatin1String("SUM"));
            });
            ASSERT_NE(subtotal, page.end());
            // The totals line is the last line of the page, as summary() lays it out.
            const QString totalsLine = page.last(); // "Net Income : $income - $expense = $net"
            ASSERT_TRUE(totalsLine.startsWith(QLatin1String("Net Income : "))) << totalsLine.toStdString();
            // Compares the last cell of the Income "SUM" row, which is the paid subtotal, with the
            // first amount after the 13-character "Net Income : ". For example, "SUM | 1780.00 |
            // 1220.00" against "Net Income : $1,220.00 - ..." compares 1220 with 1220.
            EXPECT_EQ(amountOf(subtotal->split(QStringLiteral(" | ")).last()),
                      amountOf(totalsLine.mid(13).split(QLatin1Char(' ')).first()))
                << subtotal->toStdString() << " / " << totalsLine.toStdString();
        }
        // The writer is stopped before the program goes out of scope. The test expects 0 from stop
        // and no error box in either mode.
        EXPECT_EQ(writer.stop(), 0);
        EXPECT_TRUE(p.errors().isEmpty()) << p.errors().join(u'\n').toStdString();
    }
}

// --- Commands started while a preview is open or being generated --------------------------------

TEST(ReportConcurrency, TheReportWhosePreviewIsOpenRunsAgainAndTheOpenPreviewKeepsItsPages) {
    // The button is held as a pointer to a member because each case builds a new Program, and with
    // it a new Fmain. A button pointer stored in the table would belong to an earlier window.
    struct Case {
        const char* why;
        yvo::ui::ColorBitBtn* TFmain::*button;
        const char* newRow; // a line the new transaction brings into the report
    };
    const Case cases[] = {
        {"Detailed", &TFmain::DetailedReportRzBitBtn, "Anna | Smith | Acme | 70 | 10"},
        {"Summary", &TFmain::SummaryReportRzBitBtn, "Travel | 70.00 | 10.00"},
        {"Open Invoices", &TFmain::OpenInvoicesRzBitBtn,
         "Anna | Smith | Acme | Travel | 3/20/2024 | 70.00 | 10.00 | 60.00"},
    };
    // Each report gets its own program, so the row inserted in one case is absent from the file of
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Program p(kBilling);
        Program::typeDates("3/1/2024", "3/31/2024");
        QAbstractButton* button = Fmain->*c.button;
        QStringList recordsWhileOpen;
        // Registered before the click. The recording host runs this while the outer preview is
        // open. The records are copied before the insert, so they show what the open preview held.
        p.host().whileOpen([&] {
            recordsWhileOpen = records(p.previews().back());
            p.file().exec(kNewTravel);
            // The reruns pick up kNewTravel: 70 due and 10 paid on 3/20, inside March.
            button->click(); // nested: closes and reopens the query the open preview was made from
        });
        // Opens the outer preview. The nested click inside it records the second preview, so
        // previews()[0] is the outer one and [1] the inner one.
        button->click();
        ASSERT_EQ(p.previews().size(), 2u) << p.errors().join(u'\n').toStdString();
        const Preview& outer = p.previews()[0];
        const Preview& inner = p.previews()[1];
        // The outer preview's records must not change when its query is closed and reopened
        // underneath it.
        EXPECT_EQ(records(outer), recordsWhileOpen);
        EXPECT_FALSE(lines(outer).contains(QLatin1String(c.newRow)));
        EXPECT_TRUE(lines(inner).contains(QLatin1String(c.newRow))) << lines(inner).join(u'\n').toStdString();
        EXPECT_TRUE(p.errors().isEmpty());
    }
}

// A second click on the same report while its preview is still being generated must be ignored.
// Only later clicks may see the new row.
TEST(ReportConcurrency, ACommandForTheReportStillBeingGeneratedDoesNothing) {
    struct Case {
        const char* why;
        yvo::ui::ColorBitBtn* TFmain::*button;
    };
    const Case cases[] = {
        {"Detailed", &TFmain::DetailedReportRzBitBtn},
        {"Summary", &TFmain::SummaryReportRzBitBtn},
        {"Open Invoices", &TFmain::OpenInvoicesRzBitBtn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Program p(kBilling);
        Program::typeDates("3/1/2024", "3/31/2024");
        // The button is looked up in this case's own Fmain, for the reason given in the previous
        // test.
        QAbstractButton* button = Fmain->*c.button;
        // The run before the hook is set, taken as the reference for what the generating run must
        // still produce.
        const auto alone = p.run(button);
        ASSERT_TRUE(alone);
        const QString totalsLine = Fmain->netIncomeText();
        // The insert happens mid-generation. If the ignored click had reopened the query, the
        // preview being generated would contain the new row.
        p.host().whileGenerating([&] {
            p.file().exec(kNewTravel);
            button->click(); // must neither reopen the query under the run nor open a preview
        });
        button->click();
        // Two previews: the lone run and the run the hook fired in. The nested click added none.
        ASSERT_EQ(p.previews().size(), 2u);
        EXPECT_EQ(records(p.previews()[1]), records(*alone));
        // The totals line is unchanged, so the ignored click did not recompute it either.
        EXPECT_EQ(Fmain->netIncomeText(), totalsLine);
        EXPECT_TRUE(p.errors().isEmpty());
        // Once the run is over, the same command runs again and sees the new row.
        const auto after = p.run(button);
        ASSERT_TRUE(after);
        // Now the new row must show, so the earlier equality was not just because the insert
        // failed.
        EXPECT_NE(lines(*after), lines(*alone));
    }
}

// Clicks on a different report are not ignored. During generation they run to completion inside
// the first run, and while a preview is open they open their own.
TEST(ReportConcurrency, ACommandForAnotherReportRunsNestedAndTheFirstGoesOn) {
    Program p(kBilling);
    Program::typeDates("3/1/2024", "3/31/2024");
    // Summary is clicked while the Detailed run is still generating, so its preview is recorded
    // before the Detailed one.
    p.host().whileGenerating([] { Fmain->SummaryReportRzBitBtn->click(); });
    Fmain->DetailedReportRzBitBtn->click();
    // The second Detailed run has Open Invoices clicked while its preview is open. Four previews
    // means the Summary ran only once.
    p.host().whileOpen([] { Fmain->OpenInvoicesRzBitBtn->click(); });
    Fmain->DetailedReportRzBitBtn->click();
    ASSERT_EQ(p.previews().size(), 4u) << p.errors().join(u'\n').toStdString();
    // The nested Summary finished while the Detailed pages were still to come.
    EXPECT_EQ(p.previews()[0].report, QStringLiteral("QRCat"));
    EXPECT_EQ(p.previews()[1].report, QStringLiteral("QRClient"));
    EXPECT_EQ(p.previews()[2].report, QStringLiteral("QRClient"));
    EXPECT_EQ(p.previews()[3].report, QStringLiteral("QRopenAccount"));
    // The nested Summary used the same March dates: 1220 paid income less 300 paid rent gives 920.
    EXPECT_EQ(lines(p.previews()[0]).last(), QStringLiteral("Net Income : $1,220.00 - $300.00 = $920.00"));
    // The interruption did not change what the first Detailed run produced. It matches the
    // undisturbed second run.
    EXPECT_EQ(records(p.previews()[1]), records(p.previews()[2]));
    EXPECT_EQ(lines(p.previews()[3]), kOpenInvoices);
}

// The real preview window: not modal, maximized, the main window usable beside it; a rerun of its
// report opens a second window while the first keeps its pages; each command returns when its
// window closes.
TEST(ReportConcurrency, RealPreviewWindowsStayOpenSideBySide) {
    using yvo::preview::PreviewWindow;
    // The recording host is swapped for real preview windows. The old host is kept and restored at
    // the end, so later tests record again.
    Program p(kBilling);
    auto recording = yvo::report::setPreviewHost(std::make_unique<yvo::preview::PreviewWindowHost>());
    Program::typeDates("3/1/2024", "3/31/2024");
    // The watchdog fires once, after 20 seconds, and closes whatever preview windows are still
    // open so the clicks below can return.
    QTimer watchdog; // a window left open would keep the command waiting for ever
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        for (PreviewWindow* window : openPreviewWindows())
            window->close();
    });
    watchdog.start(20000);

    QStringList outerBefore, outerAfter, inner;
    bool innerReturned = false;
    // The callback runs once one preview window is open. Inside it, the outer command has not
    // returned yet.
    whenPreviewWindowsOpen(1, [&] {
        PreviewWindow* outer = openPreviewWindows().at(0);
        EXPECT_EQ(outer->windowTitle(), QStringLiteral("Print Preview"));
        EXPECT_TRUE(outer->isMaximized());
        EXPECT_EQ(outer->windowModality(), Qt::NonModal);
        EXPECT_FALSE(outer->generating());
        // Generation has already finished by the time the callback runs, and the whole report fits
        // on one page.
        EXPECT_EQ(outer->statusText(), QStringLiteral("Generated 100 % Page 1 of 1"));
        EXPECT_TRUE(Fmain->isEnabled());
        outerBefore = lines(*outer->document().page(0));
        // The travel row is added while the outer window is open. Only the rerun below may see it.
        p.file().exec(kNewTravel);
        // The second callback reads the new window and closes it. Closing it is what lets the
        // nested click return.
        whenPreviewWindowsOpen(2, [&, outer] {
            const auto both = openPreviewWindows();
            // The order of openPreviewWindows() is not relied on, so the new window is whichever
            // one is not outer.
            PreviewWindow* second = both[0] == outer ? both[1] : both[0];
            inner = lines(*second->document().page(0));
            second->close();
        });
        // Returns only after the inner window closes. That is why innerReturned can be set on the
        // next line.
        Fmain->DetailedReportRzBitBtn->click();
        innerReturned = true;
        // The outer page is reread after the rerun, to show it kept its pages.
        outerAfter = lines(*outer->document().page(0));
        outer->close();
    });
    // Opens the outer window. This returns only when the first callback closes it.
    Fmain->DetailedReportRzBitBtn->click();

    // The timer is still active only if it never timed out, which means every window was closed by
    // the test itself.
    EXPECT_TRUE(watchdog.isActive()) << "a preview window had to be closed by the watchdog";
    EXPECT_TRUE(innerReturned);
    EXPECT_TRUE(openPreviewWindows().empty());
    ASSERT_FALSE(outerBefore.isEmpty());
    ASSERT_FALSE(inner.isEmpty());
    EXPECT_EQ(outerBefore.first(), QStringLiteral("Detailed Report"));
    EXPECT_EQ(outerAfter, outerBefore);
    // "Travel" appears as a line only as the name of the category row that kNewTravel brings into
    // March.
    EXPECT_FALSE(outerBefore.contains(QStringLiteral("Travel")));
    EXPECT_TRUE(inner.contains(QStringLiteral("Travel")));
    // The new row adds 10 paid to the expense: 300 + 10 = 310, and 1220 - 310 = 910.
    EXPECT_EQ(inner.last(), QStringLiteral("Net Income : $1,220.00 - $310.00 = $910.00"));
    EXPECT_TRUE(p.errors().isEmpty()) << p.errors().join(u'\n').toStdString();
    // Puts the recording host back, so later tests see previews recorded rather than shown in
    // windows.
    yvo::report::setPreviewHost(std::move(recording));
}
