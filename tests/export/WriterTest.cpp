// The spreadsheet writers' own rules, on tables made in the test: groups as the report forms them,
// and CSV quoting, separators, number forms and texts kept from running as formulas, in en_US, de_DE,
// fr_FR and ar_EG.
#include "platform/export/Csv.h"
#include "platform/export/Table.h"
#include "platform/export/Xlsx.h"

#include <QBuffer>
#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace yvo::exporting;

namespace {

Table sample() {
    Table table;
    table.groupHeading = "Category";
    table.columns = {{"Name"}, {"Amount", ColumnKind::Amount, "#,"}, {"Date", ColumnKind::DateTime}};
    const QDateTime noon(QDate(2024, 3, 2), QTime(12, 0));
    const QDateTime midnight(QDate(2024, 3, 1), QTime(0, 0));
    table.rows = {
        {"Rent", {QString("Smith, Jones"), 1234567.891, midnight}},
        {"Rent", {QString("say \"hi\"\nthere"), -0.125, noon}},
        {"Fees", {QString("=1+1"), QVariant(), QVariant()}},
        {"@Fees", {QString("Smith=1"), QVariant(), QVariant()}},
        {"Rent", {QString(), 2.675, midnight}},
    };
    return table;
}

QByteArray csvIn(const char* locale, const Table& table) {
    QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeCsv(table, buffer);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return buffer.data();
}

} // namespace

TEST(Writers, GroupsFollowTheRowsAsTheReportPrintsThem) {
    const Table table = sample();
    const std::vector<Table::Group> groups = table.groups();
    ASSERT_EQ(groups.size(), 4u); // "Rent" again after "Fees" is a group of its own
    EXPECT_EQ(groups[0].first, 0u);
    EXPECT_EQ(groups[0].last, 2u);
    EXPECT_EQ(groups[3].first, 4u);
    EXPECT_DOUBLE_EQ(table.sum(1), 1234567.891 - 0.125 + 2.675); // a null amount counts as 0
    const QString rent = "Rent";
    EXPECT_DOUBLE_EQ(table.sum(1, &rent), 1234567.891 - 0.125 + 2.675); // both runs of "Rent"
    EXPECT_TRUE(Table().groups().empty());
}

TEST(Writers, CsvQuotesSeparatesAndWritesNumbersForEverySpreadsheet) {
    const struct {
        const char* locale;
        QByteArray expected;
    } cases[] = {
        {"en_US", "\xEF\xBB\xBF"
                  "Category,Name,Amount,Date\r\n"
                  "Rent,\"Smith, Jones\",1234567.89,2024-03-01\r\n"
                  "Rent,\"say \"\"hi\"\"\nthere\",-0.13,2024-03-02 12:00:00\r\n"
                  "Fees,'=1+1,,\r\n"
                  "'@Fees,Smith=1,,\r\n"
                  "Rent,,2.68,2024-03-01\r\n"},
        // ";" with "," decimals where the decimal separator is ","; the comma in a name then needs no
        // quotes.
        {"de_DE", "\xEF\xBB\xBF"
                  "Category;Name;Amount;Date\r\n"
                  "Rent;Smith, Jones;1234567,89;2024-03-01\r\n"
                  "Rent;\"say \"\"hi\"\"\nthere\";-0,13;2024-03-02 12:00:00\r\n"
                  "Fees;'=1+1;;\r\n"
                  "'@Fees;Smith=1;;\r\n"
                  "Rent;;2,68;2024-03-01\r\n"},
        {"fr_FR", "\xEF\xBB\xBF"
                  "Category;Name;Amount;Date\r\n"
                  "Rent;Smith, Jones;1234567,89;2024-03-01\r\n"
                  "Rent;\"say \"\"hi\"\"\nthere\";-0,13;2024-03-02 12:00:00\r\n"
                  "Fees;'=1+1;;\r\n"
                  "'@Fees;Smith=1;;\r\n"
                  "Rent;;2,68;2024-03-01\r\n"},
        // The Arabic decimal separator is no comma: "," and "." as in en_US, digits 0-9.
        {"ar_EG", "\xEF\xBB\xBF"
                  "Category,Name,Amount,Date\r\n"
                  "Rent,\"Smith, Jones\",1234567.89,2024-03-01\r\n"
                  "Rent,\"say \"\"hi\"\"\nthere\",-0.13,2024-03-02 12:00:00\r\n"
                  "Fees,'=1+1,,\r\n"
                  "'@Fees,Smith=1,,\r\n"
                  "Rent,,2.68,2024-03-01\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csvIn(c.locale, sample()), c.expected) << c.locale;
}

TEST(Writers, NumberFormatsMatchTheReportsMasks) {
    EXPECT_EQ(numberFormat("#,"), "#,##0");
    EXPECT_EQ(numberFormat("0.00"), "0.00");
    EXPECT_EQ(numberFormat("#,0.00"), "#,##0.00");
    EXPECT_THROW(numberFormat("0.000"), std::invalid_argument);
}
