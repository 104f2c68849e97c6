// The Detailed report over a fixture billing file: groups, restored leading digits, the "#," mask,
// subtotals and totals, the captions, the empty run and pagination.
#include "data/YVODataModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"
#include "reports/RptDetailForm.h"
#include "tests/reports/ReportsTestSupport.h"
#include "tests/support/BillingFixture.h"

#include <gtest/gtest.h>

using namespace yvo::test;
using yvo::report::layoutReport;

namespace {

const QString kCategories = QStringLiteral(
    "INSERT INTO INEXTB VALUES (1, 'Consulting', 'IN'), (2, 'Rent', 'EX'), (3, 'Hosting', 'IN');");

// Opens QDetailReport for March 2024 over fixture and runs the form's report.
struct DetailRun {
    // Declared first, so the fixture's rows exist before yvo and form are built; the data module
    // is created only in the constructor body, after all three members exist.
    BillingFixture fixture;
    TdmYVO yvo;
    TFrptDetail form;

    // The categories go in before the test's own rows, and both sit in one BEGIN/COMMIT, so each
    // test's SQL may refer to category ids 1 to 3.
    explicit DetailRun(const QString& sql) : fixture("BEGIN;" + kCategories + sql + "COMMIT;") {
        yvo.DataModuleCreate();
        form.bindDataSet(yvo.QDetailReport);
    }

    // The query is closed before its parameters change and reopened after, so each call reports on
    // the new range. The captions are set before layout, so they print on this run. NetIncomeText
    // is a fixed string, so tests compare it as a literal, not as a computed result.
    std::vector<yvo::report::Page> run(QDate from = {2024, 3, 1}, QDate to = {2024, 3, 31}) {
        yvo.QDetailReport->close();
        yvo.QDetailReport->parameterByName(QStringLiteral("DATE1"))
            .setValue(yvo::text::formatShortDate(from));
        yvo.QDetailReport->parameterByName(QStringLiteral("DATE2")).setValue(yvo::text::formatShortDate(to));
        yvo.QDetailReport->open();
        form.PaidDateText =
            "Paid date between " + yvo::text::formatShortDate(from) + " to " + yvo::text::formatShortDate(to);
        form.NetIncomeText = "Net Income : $1.00 - $0.00 = $1.00";
        return layoutReport(*form.QRClient);
    }
};

// The date goes through serial before it is stored in TRANS; the other values are stored as given.
QString transaction(int id, int client, int product, const char* date, double due, double paid) {
    return QStringLiteral("INSERT INTO TRANS VALUES (%1, %2, %3, %4, %5, %6);")
        .arg(id)
        .arg(client)
        .arg(product)
        .arg(serial(date))
        .arg(due)
        .arg(paid);
}

} // namespace

// Only transaction 5 is in Hosting, and it falls in April, so no Hosting group appears. The mask
// rounds to whole units: 1234.5 prints as 1,235. Consulting's due is 1234.5 + 0.4 + 100 = 1334.9,
// which prints as 1,335, and its paid is 1000 - 0.4 + 100 = 1099.6, which prints as 1,100. Adding
// Rent's 50 and 20 gives 1,385 and 1,120.
TEST(DetailReport, GroupsRowsRestoresDigitsAndTotals) {
    DetailRun r(
        QStringLiteral("INSERT INTO CLIENTS VALUES"
                       " (1, 'Anna', 'Smith', '\u00A2st Avenue Books', 1, 0, 0)," // company coded, flag yes
                       " (2, 'Bob', 'Jones', '\u00A2st Avenue Books', 0, 0, 0),"  // the same, flag no
                       " (3, 'Carl', '\u00A3ee', 'Acme', 0, 0, 1)," // first name flag, not coded
                       " (4, '', '', 'Empty Names', 0, 1, 1);") +   // flags yes, names empty
        transaction(1, 1, 1, "2024-03-01", 1234.5, 1000) +
        transaction(2, 2, 1, "2024-03-31", 0.4, -0.4) + transaction(3, 3, 1, "2024-03-15", 100, 100) +
        transaction(4, 4, 2, "2024-03-10", 50, 20) +
        transaction(5, 4, 3, "2024-04-01", 999, 999)); // outside the range
    const auto pages = r.run();
    ASSERT_EQ(pages.size(), 1u);
    const QStringList heading = {"Last Name", "First Name", "Company", "Total Due", "Total Paid"};
    // Builds a group header by putting the category at index 1: "Last Name", category, "First
    // Name", and so on.
    auto header = [&](const QString& category) { return QStringList{heading[0], category} + heading.mid(1); };
    // Each detail row: due, paid, company, last name, first name.
    const QStringList expected =
        QStringList{"Detailed Report", "Paid date between 3/1/2024 to 3/31/2024"} + header("Consulting") +
        QStringList{"1,235", "1,000", "1st Avenue Books", "Smith", "Anna"} +
        QStringList{"", "", "\u00A2st Avenue Books", "Jones", "Bob"} + // |0.4| rounds to 0: empty cells
        QStringList{"100", "100", "Acme", "\u00A3ee", "Carl"} +
        QStringList{"Total by Category", "1,335", "1,100"} + header("Rent") +
        QStringList{"50", "20", "Empty Names", "", ""} + QStringList{"Total by Category", "50", "20"} +
        QStringList{"Total Due:", "Total Paid:", "1,385", "1,120", "Net Income : $1.00 - $0.00 = $1.00"};
    EXPECT_EQ(texts(pages[0]), expected);

    // A few places, in mm on the paper (12.7 mm margins): the title, an amount cell's right edge
    // and font, and the grey summary band under the last footer.
    const auto* title = pages[0].findText(u"Detailed Report");
    EXPECT_NEAR(title->rect.left(), 12.7 + 74.7, 1e-9);
    EXPECT_NEAR(title->rect.top(), 12.7 + 2.4, 1e-9);
    EXPECT_EQ(title->font.pointSizeF(), 16);
    EXPECT_TRUE(title->font.bold());
    const auto* due = pages[0].findText(u"1,235");
    // The cell's right edge is 12.7 mm of margin, plus 118.8 mm to the cell's left, plus its 29.3
    // mm width.
    EXPECT_NEAR(due->rect.right(), 12.7 + 118.8 + 29.3, 1e-9);
    // Below the 22 mm title band and the 13.2 mm group header, plus a 0.9 mm inset within the row.
    EXPECT_NEAR(due->rect.top(), 12.7 + 22.0 + 13.2 + 0.9, 1e-9);
    EXPECT_EQ(due->font.pointSizeF(), 8);
    EXPECT_EQ(due->alignment, Qt::AlignRight);
    // The summary's top is the title band, two group headers, four detail rows and two group
    // footers.
    const double summaryTop = 12.7 + 22.0 + 2 * 13.2 + 4 * 6.4 + 2 * 15.7;
    // Found by counting back from the end, because the summary band is drawn after every group.
    const yvo::report::DrawItem greyItem = pages[0].items[pages[0].items.size() - 6];
    const auto* grey = std::get_if<yvo::report::RectItem>(&greyItem);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(*grey->fill, QColor(223, 223, 223));
    EXPECT_NEAR(grey->rect.top(), summaryTop, 1e-9);
    EXPECT_NEAR(grey->rect.width(), 190.5, 1e-9);
}

// The only transaction is dated in May, outside March. So the detail row's five cells and both
// totals print empty, but the detail band's outlines still draw.
TEST(DetailReport, ARunWithNoRowsPrintsEmptyOutlinesAndEmptyTotals) {
    DetailRun r(QStringLiteral("INSERT INTO CLIENTS VALUES (1, 'A', 'B', 'C', 0, 0, 0);") +
                transaction(1, 1, 1, "2024-05-01", 10, 5));
    const auto pages = r.run();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(texts(pages[0]),
              QStringList({"Detailed Report", "Paid date between 3/1/2024 to 3/31/2024", "", "", "", "", "",
                           "Total Due:", "Total Paid:", "", "", "Net Income : $1.00 - $0.00 = $1.00"}));
    int boxes = 0;
    for (const auto& item : pages[0].items)
        if (const auto* rect = std::get_if<yvo::report::RectItem>(&item); rect && rect->outline)
            ++boxes;
    // Only outlined RectItems are counted; plain fills are left out.
    EXPECT_EQ(boxes, 3); // the detail row's three boxes; its two ruled cells are lines
}

TEST(DetailReport, ASecondRunShowsTheNewCaptionAndTheSameTotals) {
    DetailRun r(QStringLiteral("INSERT INTO CLIENTS VALUES (1, 'A', 'B', 'C', 0, 0, 0);") +
                transaction(1, 1, 1, "2024-03-05", 10, 5) + transaction(2, 1, 1, "2024-04-05", 7, 7));
    // Running twice over the same range must give the same texts, so totals are not carried from
    // one run to the next.
    const auto march = r.run();
    const auto again = r.run();
    EXPECT_EQ(texts(march), texts(again));
    const auto both = r.run({2024, 3, 1}, {2024, 4, 30});
    EXPECT_TRUE(both[0].findText(u"Paid date between 3/1/2024 to 4/30/2024"));
    // Due is 10 + 7 = 17 for March and April. A total that also kept March's earlier 10 would read
    // 27.
    EXPECT_TRUE(both[0].findText(u"17")); // subtotal and total of both months, not added to March's
    EXPECT_EQ(texts(both[0]).count("17"), 3);
}

TEST(DetailReport, ALongCategoryGoesOnWithoutHeadings) {
    QString sql;
    // Due for client i is i and paid is 0. The first name's number is zero-padded to two digits
    // (First01 to First60).
    for (int i = 1; i <= 60; ++i)
        sql += QStringLiteral("INSERT INTO CLIENTS VALUES (%1, 'First%2', 'Last', 'Co', 0, 0, 0);")
                   .arg(i)
                   .arg(i, 2, 10, QLatin1Char('0')) +
               transaction(i, i, 1, "2024-03-02", i, 0);
    DetailRun r(sql);
    const auto pages = r.run();
    ASSERT_EQ(pages.size(), 2u);
    const auto page1 = texts(pages[0]);
    const auto page2 = texts(pages[1]);
    // 254 mm of page: title 22 + header 13.2 + 34 rows of 6.4
    EXPECT_EQ(page1.count("Last"), 34);
    EXPECT_EQ(page2.count("Last"), 26);
    // Row 35 opens page 2. Its zero paid amount prints as an empty cell.
    EXPECT_EQ(page2.mid(0, 5), QStringList({"35", "", "Co", "Last", "First35"}));
    EXPECT_FALSE(page2.contains("Last Name"));
    EXPECT_FALSE(page2.contains("Detailed Report"));
    // 1 + 2 + … + 60 = 1830. The last 8 texts are the footer's three, then the summary's five.
    EXPECT_EQ(page2.mid(page2.size() - 8, 3), QStringList({"Total by Category", "1,830", ""}));
    // Page 2 starts at the margin plus the row's 0.9 mm inset, with no title or header band above.
    EXPECT_NEAR(pages[1].texts().front()->rect.top(), 12.7 + 0.9, 1e-9);
}

// The cases bear out this rule: a first character of code 161 to 170 becomes the digit code − 161,
// and the rest of the name is kept. For example, 165 − 161 gives 4. Any other first character, and
// an empty name, stay as stored.
TEST(RestoreLeadingDigit, RestoresACodedDigitAndLeavesAnyOtherNameAsStored) {
    struct Case {
        const char* why;
        QString name;
        QString restored;
    };
    const Case cases[] = {
        {"161 gives 0", QStringLiteral("\u00A1 Main Street"), QStringLiteral("0 Main Street")},
        {"162 gives 1", QStringLiteral("\u00A2st Avenue Books"), QStringLiteral("1st Avenue Books")},
        {"170 gives 9", QStringLiteral("\u00AAth"), QStringLiteral("9th")},
        {"the rest keeps its full text", QStringLiteral("\u00A3\u041C\u00E9"),
         QStringLiteral("2\u041C\u00E9")},
        {"one character", QStringLiteral("\u00A5"), QStringLiteral("4")},
        {"empty stays empty", QString(), QString()},
        // Not coded: the flag is set on a name that was never changed, which stays as stored.
        {"an ordinary letter", QStringLiteral("Benjamin"), QStringLiteral("Benjamin")},
        {"a digit already", QStringLiteral("1st Avenue"), QStringLiteral("1st Avenue")},
        {"160", QStringLiteral("\u00A0x"), QStringLiteral("\u00A0x")},
        {"171", QStringLiteral("\u00ABx"), QStringLiteral("\u00ABx")},
        {"255", QStringLiteral("\u00FFx"), QStringLiteral("\u00FFx")},
        {"a cp1252 letter of 128-159", QStringLiteral("\u20ACuro"), QStringLiteral("\u20ACuro")},
        {"a character without a cp1252 code", QStringLiteral("\u03A9mega"), QStringLiteral("\u03A9mega")},
        {"a character outside the basic plane", QStringLiteral("\U0001F600ok"),
         QStringLiteral("\U0001F600ok")},
    };
    for (const Case& c : cases) {
        // RestoreLeadingDigit changes its argument in place, so it works on a copy and the case's
        // own name is kept for the failure message.
        QString name = c.name;
        RestoreLeadingDigit(name);
        EXPECT_EQ(name, c.restored) << c.why;
    }
}
