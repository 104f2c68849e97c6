// yvo-export's CSV, XLSX and ODS files read back by independent readers (Python's csv module, openpyxl,
// LibreOffice), compared value by value with the report's own figures in its PDF, in en_US, de_DE,
// fr_FR and ar_EG; and used in LibreOffice as a bookkeeper uses them: sorted, filtered, summed by group.
#include "platform/export/Ods.h"
#include "platform/io/OutputTarget.h"
#include "platform/export/Table.h"
#include "platform/export/Xlsx.h"
#include "platform/text/Regional.h"
#include "tests/support/BillingFixture.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <map>

// Readable failure messages.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
void PrintTo(const QJsonValue& value, std::ostream* os) {
    *os << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

// Two clients, one with a coded leading digit, one whose names need quoting in CSV; amounts with
// cents; one transaction with a time of day.
const QString kFixture =
    QStringLiteral("INSERT INTO INEXTB VALUES (1, 'Consulting', 'IN'), (2, 'Rent', 'EX');"
                   "INSERT INTO CLIENTS VALUES (1, 'Anna', 'Smith', '\u00A2st Avenue Books', 1, 0, 0),"
                   "                           (2, 'Bob', 'O\"Neil', 'Smith, Jones; Co', 0, 0, 0);"
                   "INSERT INTO TRANS VALUES (1, 1, 1, 45352, 1234.5, 1000.25)," // 3/1/2024
                   "                         (2, 2, 1, 45366, 300, 300),"        // 3/15/2024
                   "                         (3, 2, 2, 45382, 80.4, 20),"        // 3/31/2024
                   "                         (4, 1, 2, 45353.5, 99, 9);");       // 3/2/2024 12:00

const QString kPython = QStringLiteral("/usr/bin/python3");

// Each locale with the list separator and decimal separator its spreadsheet reads in a CSV file.
struct Locale {
    const char* name;
    const char* separator;
    const char* decimal;
};
const Locale kLocales[] = {
    {"en_US", ",", "."}, {"de_DE", ";", ","}, {"fr_FR", ";", ","}, {"ar_EG", ",", "."}};

// Expected CSV rows written with "." decimals, as the locale writes them: the amount columns given.
std::vector<QStringList> inLocale(std::vector<QStringList> rows, std::initializer_list<int> amounts,
                                  const Locale& locale) {
    for (std::size_t row = 1; row < rows.size(); ++row)
        for (int column : amounts)
            rows[row][column].replace(u'.', QString::fromLatin1(locale.decimal));
    return rows;
}

struct Outcome {
    int exitCode = -1;
    QString stdErr;
    QString pdfText;
};

Outcome exportReport(const yvo::test::BillingFixture& fixture, const QString& report, const char* locale,
                     const QStringList& outputs) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", QString::fromLatin1(locale) + ".UTF-8");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(YVO_BINARY_DIR "/bin/yvo-export"),
                  QStringList{"--db", fixture.file(), "--report", report, "--from", "2024-03-01", "--to",
                              "2024-03-31"} +
                      outputs);
    Outcome run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitCode();
    run.stdErr = QString::fromUtf8(process.readAllStandardError());
    const QString pdf = fixture.folder() + "/report.pdf";
    if (outputs.contains(pdf)) {
        QProcess pdftotext;
        pdftotext.start("pdftotext", {"-layout", pdf, "-"});
        pdftotext.waitForFinished();
        run.pdfText = QString::fromUtf8(pdftotext.readAllStandardOutput());
    }
    return run;
}

QJsonObject readBack(const QStringList& arguments) {
    QProcess reader;
    reader.start(kPython,
                 QStringList{QStringLiteral(YVO_SOURCE_DIR "/tests/export/read_back.py")} + arguments);
    reader.waitForFinished(60000);
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

std::vector<QStringList> csvRows(const QString& file, const char* separator) {
    const QJsonObject csv = readBack({"csv", file, separator});
    EXPECT_TRUE(csv["bom"].toBool());
    std::vector<QStringList> rows;
    for (const QJsonValue& row : csv["rows"].toArray()) {
        QStringList fields;
        for (const QJsonValue& field : row.toArray())
            fields << field.toString();
        rows.push_back(fields);
    }
    return rows;
}

struct Sheet {
    QString name, freeze, filter;
    QJsonObject properties;
    std::vector<QJsonArray> rows;

    QJsonValue cell(std::size_t row, int column) const {
        return row < rows.size() ? rows[row].at(column) : QJsonValue();
    }
    QJsonValue value(std::size_t row, int column) const { return cell(row, column)["value"]; }
};

Sheet readSheet(const QString& file) {
    const QJsonObject book = readBack({"xlsx", file});
    const QJsonArray sheets = book["sheets"].toArray();
    EXPECT_EQ(sheets.size(), 1);
    const QJsonObject sheet = sheets.at(0).toObject();
    Sheet result{sheet["name"].toString(),
                 sheet["freeze"].toString(),
                 sheet["filter"].toString(),
                 book["properties"].toObject(),
                 {}};
    for (const QJsonValue& row : sheet["rows"].toArray())
        result.rows.push_back(row.toArray());
    return result;
}

// The formulas of the sums below the table of detail rows 5 to last: a group's ("SUMPRODUCT(--EXACT(
// $A$5:$A$8,$B10),E$5:E$8)" for the group named in B10) and the grand total's ("SUBTOTAL(9,E$5:E$8)").
QString groupSum(const char* column, int last, int row) {
    return QStringLiteral("=SUMPRODUCT(--EXACT($A$5:$A$%2,$B%3),%1$5:%1$%2)")
        .arg(QString::fromLatin1(column))
        .arg(last)
        .arg(row);
}
QString grandTotal(const char* column, int last) {
    return QStringLiteral("=SUBTOTAL(9,%1$5:%1$%2)").arg(QString::fromLatin1(column)).arg(last);
}

// Whether the report's PDF shows the text; pdftotext gives no-break spaces as plain ones.
bool inPdf(const Outcome& run, QString text) {
    text.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
    QString pdf = run.pdfText;
    pdf.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
    return pdf.contains(text);
}

// Whether the PDF shows a line of text. pdftotext gives a line with right-to-left runs (the currency
// sign of ar_EG) in the order its glyphs are drawn, which is not the text's: there only the line's
// start and its figures are looked for.
bool lineInPdf(const Outcome& run, const QString& line, const Locale& locale) {
    if (QLocale(QString::fromLatin1(locale.name)).textDirection() == Qt::LeftToRight)
        return inPdf(run, line);
    static const QRegularExpression figure(QStringLiteral("[0-9][0-9\u066B\u066C]*"));
    bool all = inPdf(run, line.section(u' ', 0, 2));
    for (const QRegularExpressionMatch& match : figure.globalMatch(line))
        all = all && inPdf(run, match.captured());
    return all;
}

// The text the report prints for an amount, in the locale the export ran in.
QString printed(double value, const char* mask, const char* locale) {
    QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    const QString text = yvo::text::formatMask(value, QString::fromLatin1(mask));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return text;
}

// A sum row: bold, the formula, its cached value printed by the report.
void expectSum(const Sheet& sheet, std::size_t row, int column, const QString& formula, const char* format,
               const Outcome& run, const char* mask, const char* locale) {
    const QJsonValue cell = sheet.cell(row, column);
    EXPECT_EQ(cell["formula"].toString(), formula) << row;
    EXPECT_EQ(cell["format"].toString(), format) << row;
    EXPECT_TRUE(cell["bold"].toBool()) << row;
    const QString figure = printed(cell["value"].toDouble(), mask, locale);
    EXPECT_TRUE(inPdf(run, figure)) << row << ": " << figure.toStdString();
}

// The document's properties as the PDF's: the report's name and date caption, the user, made now.
void expectProperties(const Sheet& sheet) {
    EXPECT_EQ(sheet.properties["title"].toString(),
              sheet.value(0, 0).toString() + ": " + sheet.value(1, 0).toString());
    EXPECT_EQ(sheet.properties["creator"].toString(), yvo::io::userName());
    const QDateTime created = QDateTime::fromString(sheet.properties["created"].toString(), Qt::ISODate);
    EXPECT_LT(std::abs(created.secsTo(QDateTime::currentDateTimeUtc())), 600)
        << sheet.properties["created"].toString().toStdString();
}

// Runs LibreOffice (tests/export/office.py) in the locale on the files, doing the steps on each.
QJsonArray inOffice(const QString& folder, const char* locale, const QJsonArray& steps,
                    const QStringList& files) {
    QProcess office;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", QString::fromLatin1(locale) + ".UTF-8");
    office.setProcessEnvironment(environment);
    office.start(kPython,
                 QStringList{QStringLiteral(YVO_SOURCE_DIR "/tests/export/office.py"),
                             folder + "/office-profile-" + QString::fromLatin1(locale),
                             QString::fromUtf8(QJsonDocument(steps).toJson(QJsonDocument::Compact))} +
                     files);
    EXPECT_TRUE(office.waitForFinished(240000));
    EXPECT_EQ(office.exitCode(), 0) << office.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(office.readAllStandardOutput()).array();
}

QString unspaced(QString text) {
    return text.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
}
// A cell as LibreOffice shows it, with no-break spaces as plain ones, and its value.
QString shown(const QJsonArray& rows, int row, int column) {
    return unspaced(rows.at(row).toArray().at(column)["text"].toString());
}
double valueOf(const QJsonArray& rows, int row, int column) {
    return rows.at(row).toArray().at(column)["value"].toDouble();
}

} // namespace

TEST(Spreadsheets, DetailedReportReadsBackAsTheReportPrintsIt) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString pdf = fixture.folder() + "/report.pdf", csv = fixture.folder() + "/report.csv",
                  xlsx = fixture.folder() + "/report.xlsx";
    for (const Locale& locale : kLocales) {
        SCOPED_TRACE(locale.name);
        const Outcome run =
            exportReport(fixture, "detailed", locale.name, {"--pdf", pdf, "--csv", csv, "--xlsx", xlsx});
        ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();

        // Amounts with two decimals, no grouping and the locale's decimal separator; names as printed.
        const std::vector<QStringList> expected = {
            {"Category", "First Name", "Last Name", "Company", "Total Due", "Total Paid"},
            {"Consulting", "Anna", "Smith", "1st Avenue Books", "1234.50", "1000.25"},
            {"Consulting", "Bob", "O\"Neil", "Smith, Jones; Co", "300.00", "300.00"},
            {"Rent", "Anna", "Smith", "1st Avenue Books", "99.00", "9.00"},
            {"Rent", "Bob", "O\"Neil", "Smith, Jones; Co", "80.40", "20.00"},
        };
        EXPECT_EQ(csvRows(csv, locale.separator), inLocale(expected, {4, 5}, locale));

        // openpyxl refuses a number written with a decimal comma: every number is in the file's form.
        const Sheet sheet = readSheet(xlsx);
        EXPECT_EQ(sheet.name, "Detailed Report");
        EXPECT_EQ(sheet.value(0, 0), "Detailed Report");
        EXPECT_TRUE(inPdf(run, sheet.value(1, 0).toString())) << sheet.value(1, 0).toString().toStdString();
        EXPECT_TRUE(sheet.value(1, 0).toString().startsWith("Paid date between "));
        expectProperties(sheet);
        EXPECT_EQ(sheet.freeze, "A5");
        // The table: the header and the detail rows 5-8 alone.
        EXPECT_EQ(sheet.filter, "A4:F8");
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(sheet.value(3, column), expected[0][column]);
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t row = 4 + i;
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(sheet.value(row, column), expected[i + 1][column]) << row;
            for (int column = 4; column < 6; ++column) {
                EXPECT_DOUBLE_EQ(sheet.value(row, column).toDouble(), expected[i + 1][column].toDouble())
                    << row;
                EXPECT_EQ(sheet.cell(row, column)["format"].toString(), "#,##0");
            }
        }
        // After a blank row, outside the table: each category's sum (rows 10-11), the grand totals (12).
        EXPECT_EQ(sheet.cell(8, 0), QJsonValue());
        EXPECT_EQ(sheet.value(9, 0), "Total by Category");
        EXPECT_EQ(sheet.value(9, 1), "Consulting");
        EXPECT_EQ(sheet.value(10, 0), "Total by Category");
        EXPECT_EQ(sheet.value(10, 1), "Rent");
        EXPECT_EQ(sheet.value(11, 0), "Total");
        for (const auto& [column, letter] : {std::pair{4, "E"}, std::pair{5, "F"}}) {
            expectSum(sheet, 9, column, groupSum(letter, 8, 10), "#,##0", run, "#,", locale.name);
            expectSum(sheet, 10, column, groupSum(letter, 8, 11), "#,##0", run, "#,", locale.name);
            expectSum(sheet, 11, column, grandTotal(letter, 8), "#,##0", run, "#,", locale.name);
        }
        EXPECT_DOUBLE_EQ(sheet.value(9, 4).toDouble(), 1234.5 + 300);
        EXPECT_DOUBLE_EQ(sheet.value(11, 4).toDouble(), 1234.5 + 300 + 99 + 80.4);
        const QString totalsLine = sheet.value(13, 0).toString();
        EXPECT_TRUE(totalsLine.startsWith("Net Income : ")) << totalsLine.toStdString();
        EXPECT_TRUE(lineInPdf(run, totalsLine, locale)) << totalsLine.toStdString();
    }
}

TEST(Spreadsheets, SummaryReportGroupsByTypeWithTwoDecimals) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString pdf = fixture.folder() + "/report.pdf", csv = fixture.folder() + "/report.csv",
                  xlsx = fixture.folder() + "/report.xlsx";
    for (const Locale& locale : kLocales) {
        SCOPED_TRACE(locale.name);
        const Outcome run =
            exportReport(fixture, "summary", locale.name, {"--pdf", pdf, "--csv", csv, "--xlsx", xlsx});
        ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
        const std::vector<QStringList> expected = {
            {"Type", "Category", "Total Due", "Total Paid"},
            {"Expense", "Rent", "179.40", "29.00"},
            {"Income", "Consulting", "1534.50", "1300.25"},
        };
        EXPECT_EQ(csvRows(csv, locale.separator), inLocale(expected, {2, 3}, locale));

        const Sheet sheet = readSheet(xlsx);
        EXPECT_EQ(sheet.value(0, 0), "Summary Report");
        expectProperties(sheet);
        EXPECT_EQ(sheet.filter, "A4:D6");
        EXPECT_EQ(sheet.value(4, 0), "Expense");
        EXPECT_EQ(sheet.value(4, 1), "Rent");
        EXPECT_EQ(sheet.cell(4, 2)["format"].toString(), "0.00");
        EXPECT_EQ(sheet.value(5, 0), "Income");
        EXPECT_EQ(sheet.value(7, 0), "SUM");
        EXPECT_EQ(sheet.value(7, 1), "Expense");
        EXPECT_EQ(sheet.value(8, 1), "Income");
        EXPECT_EQ(sheet.value(9, 0), "Total");
        for (const auto& [column, letter] : {std::pair{2, "C"}, std::pair{3, "D"}}) {
            expectSum(sheet, 7, column, groupSum(letter, 6, 8), "0.00", run, "0.00", locale.name);
            expectSum(sheet, 8, column, groupSum(letter, 6, 9), "0.00", run, "0.00", locale.name);
            expectSum(sheet, 9, column, grandTotal(letter, 6), "0.00", run, "0.00", locale.name);
        }
        EXPECT_TRUE(lineInPdf(run, sheet.value(11, 0).toString(), locale));
    }
}

TEST(Spreadsheets, OpenInvoicesCarryRealDatesAndGroupedAmounts) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString pdf = fixture.folder() + "/report.pdf", csv = fixture.folder() + "/report.csv",
                  xlsx = fixture.folder() + "/report.xlsx";
    for (const Locale& locale : kLocales) {
        SCOPED_TRACE(locale.name);
        const Outcome run =
            exportReport(fixture, "open-invoices", locale.name, {"--pdf", pdf, "--csv", csv, "--xlsx", xlsx});
        ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
        const std::vector<QStringList> expected = {
            {"First Name", "Last Name", "Company", "Category", "Date", "Total Due", "Total Paid", "Balance"},
            {"Anna", "Smith", "\u00A2st Avenue Books", "Consulting", "2024-03-01", "1234.50", "1000.25",
             "234.25"},
            {"Bob", "O\"Neil", "Smith, Jones; Co", "Rent", "2024-03-31", "80.40", "20.00", "60.40"},
            {"Anna", "Smith", "\u00A2st Avenue Books", "Rent", "2024-03-02 12:00:00", "99.00", "9.00",
             "90.00"},
        };
        EXPECT_EQ(csvRows(csv, locale.separator), inLocale(expected, {5, 6, 7}, locale));

        const Sheet sheet = readSheet(xlsx);
        EXPECT_EQ(sheet.value(0, 0), "Outstanding Invoices");
        EXPECT_EQ(sheet.filter, "A4:H7");
        EXPECT_EQ(sheet.value(4, 4), "2024-03-01T00:00:00");
        EXPECT_EQ(sheet.value(5, 4), "2024-03-31T00:00:00");
        EXPECT_EQ(sheet.value(6, 4), "2024-03-02T12:00:00");
        EXPECT_EQ(sheet.cell(6, 4)["format"].toString(), "yyyy-mm-dd hh:mm:ss");
        EXPECT_EQ(sheet.cell(4, 5)["format"].toString(), "#,##0.00");
        EXPECT_EQ(sheet.value(8, 0), "Total");
        for (const auto& [column, letter] : {std::pair{5, "F"}, std::pair{6, "G"}, std::pair{7, "H"}})
            expectSum(sheet, 8, column, grandTotal(letter, 7), "#,##0.00", run, "#,0.00", locale.name);
        EXPECT_DOUBLE_EQ(sheet.value(8, 7).toDouble(), 234.25 + 90 + 60.4);
    }
}

// A time keeps its seconds and its day, as the report shows it: 23:59:59.9 is 23:59:59, never the next
// day's midnight, in the XLSX and ODS files (read by openpyxl and LibreOffice) and in the CSV file.
TEST(Spreadsheets, TimesKeepTheirSecondsAndTheirDay) {
    yvo::test::BillingFixture fixture(
        kFixture + "INSERT INTO TRANS VALUES (5, 1, 2, 45360.99999884259, 10, 0);"); // 3/9/2024
    const QString pdf = fixture.folder() + "/report.pdf", csv = fixture.folder() + "/report.csv",
                  xlsx = fixture.folder() + "/report.xlsx", ods = fixture.folder() + "/report.ods";
    const Outcome run = exportReport(fixture, "open-invoices", "en_US",
                                     {"--pdf", pdf, "--csv", csv, "--xlsx", xlsx, "--ods", ods});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    EXPECT_TRUE(inPdf(run, "3/9/2024 11:59:59 PM")) << run.pdfText.toStdString();

    const std::vector<QStringList> rows = csvRows(csv, ",");
    const auto late = std::find_if(rows.begin(), rows.end(), [](const QStringList& row) {
        return row.value(4).startsWith("2024-03-09");
    });
    ASSERT_NE(late, rows.end());
    EXPECT_EQ((*late)[4], "2024-03-09 23:59:59");
    const int row = int(late - rows.begin()) + 3; // the sheet's header is its fourth row

    const Sheet sheet = readSheet(xlsx);
    EXPECT_EQ(sheet.value(std::size_t(row), 4), "2024-03-09T23:59:59");
    EXPECT_EQ(sheet.value(6, 4), "2024-03-02T12:00:00");
    for (const QJsonValue& file :
         inOffice(fixture.folder(), "en_US", {QJsonObject{{"read", true}}}, {xlsx, ods})) {
        const QJsonArray cells = file.toArray().at(0).toArray();
        EXPECT_EQ(shown(cells, row, 4), "2024-03-09 23:59:59");
        EXPECT_EQ(shown(cells, 6, 4), "2024-03-02 12:00:00");
    }
}

// In LibreOffice, in each locale, the workbook and the ODS file show each figure as the report prints
// it, hold the same cells, number formats and formulas, and say what the report is and who made it.
// The table of detail rows sorts, filters and pivots as one: the sums beside it stay right after a
// sort, the grand totals follow the filter, and a pivot table or a sum by category over whole columns
// counts each row once.
TEST(Spreadsheets, SortFilterAndSumByGroupInLibreOffice) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString pdf = fixture.folder() + "/report.pdf", xlsx = fixture.folder() + "/report.xlsx",
                  ods = fixture.folder() + "/report.ods";
    const QJsonArray steps = {
        QJsonObject{{"read", true}},
        QJsonObject{{"properties", true}},
        QJsonObject{{"pivot", 4}, {"by", 0}, {"range", "A4:F8"}}, // Total Due by Category
        QJsonObject{{"sort", 4}, {"range", "A4:F8"}},             // by Total Due, smallest first
        QJsonObject{{"read", true}},
        QJsonObject{{"filter", 0}, {"equals", "Rent"}, {"range", "A4:F8"}},
        QJsonObject{{"read", true}},
        QJsonObject{{"formula", "=SUMIF(A:A;\"Rent\";E:E)"}},
    };
    for (const Locale& locale : kLocales) {
        SCOPED_TRACE(locale.name);
        const Outcome run =
            exportReport(fixture, "detailed", locale.name, {"--pdf", pdf, "--xlsx", xlsx, "--ods", ods});
        ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
        const QJsonArray files = inOffice(fixture.folder(), locale.name, steps, {xlsx, ods});
        ASSERT_EQ(files.size(), 2);
        for (const QJsonValue& file : files) {
            const QJsonArray results = file.toArray();
            ASSERT_EQ(results.size(), 6);
            const QJsonArray opened = results.at(0).toArray();
            ASSERT_EQ(opened.size(), 14);
            EXPECT_EQ(shown(opened, 0, 0), "Detailed Report");
            EXPECT_EQ(shown(opened, 4, 3), "1st Avenue Books");
            // Rows 5-8 are detail rows, 10 and 11 the categories' sums, 12 the grand totals.
            const struct {
                int row;
                double due, paid;
            } figures[] = {{4, 1234.5, 1000.25}, {5, 300, 300},   {6, 99, 9},           {7, 80.4, 20},
                           {9, 1534.5, 1300.25}, {10, 179.4, 29}, {11, 1713.9, 1329.25}};
            for (const auto& figure : figures) {
                EXPECT_EQ(shown(opened, figure.row, 4), unspaced(printed(figure.due, "#,", locale.name)))
                    << figure.row;
                EXPECT_EQ(shown(opened, figure.row, 5), unspaced(printed(figure.paid, "#,", locale.name)))
                    << figure.row;
            }
            EXPECT_TRUE(inPdf(run, shown(opened, 11, 4)));
            EXPECT_TRUE(lineInPdf(run, shown(opened, 13, 0), locale));
            const QJsonObject properties = results.at(1).toObject();
            EXPECT_EQ(properties["title"].toString(), "Detailed Report: " + shown(opened, 1, 0));
            EXPECT_EQ(properties["author"].toString(), yvo::io::userName());
            EXPECT_EQ(properties["created"].toString(), QDate::currentDate().toString(Qt::ISODate));

            // The pivot table sums each category's rows once; it meets no subtotal.
            std::map<QString, double> pivot; // its rows with a sum: each category, then its total
            for (const QJsonValue& row : results.at(2).toArray())
                if (row.toArray().at(1)["value"].isDouble())
                    pivot[row.toArray().at(0)["text"].toString()] = row.toArray().at(1)["value"].toDouble();
            EXPECT_EQ(pivot.size(), 3u);
            EXPECT_NEAR(pivot["Consulting"], 1534.5, 1e-9);
            EXPECT_NEAR(pivot["Rent"], 179.4, 1e-9);

            const QJsonArray sorted = results.at(3).toArray();
            EXPECT_EQ(shown(sorted, 4, 1), "Bob"); // 80.40 first
            EXPECT_EQ(shown(sorted, 4, 0), "Rent");
            const QJsonArray filtered = results.at(4).toArray();
            for (const QJsonArray& rows : {sorted, filtered}) {
                EXPECT_NEAR(valueOf(rows, 9, 4), 1534.5, 1e-9);
                EXPECT_NEAR(valueOf(rows, 10, 4), 179.4, 1e-9);
                EXPECT_NEAR(valueOf(rows, 10, 5), 29, 1e-9);
            }
            EXPECT_NEAR(valueOf(sorted, 11, 4), 1713.9, 1e-9);
            EXPECT_NEAR(valueOf(filtered, 11, 4), 179.4, 1e-9); // the visible rows only
            EXPECT_NEAR(results.at(5)["value"].toDouble(), 179.4, 1e-9);
        }
        // The same cells, number formats and formulas in both files, as LibreOffice shows them.
        EXPECT_EQ(files.at(0).toArray().at(0), files.at(1).toArray().at(0));
    }
}

// The ODS file holds what the workbook holds for every report, in each locale: LibreOffice shows the
// same text for every cell and the same formulas, and a date in the locale's order of day and month.
TEST(Spreadsheets, OdsHoldsWhatTheWorkbookHolds) {
    yvo::test::BillingFixture fixture(kFixture);
    const char* reports[] = {"detailed", "summary", "open-invoices"};
    for (const Locale& locale : kLocales) {
        SCOPED_TRACE(locale.name);
        QStringList files;
        for (const char* report : reports) {
            const QString base = fixture.folder() + "/" + report;
            const Outcome run = exportReport(fixture, report, locale.name,
                                             {"--xlsx", base + ".xlsx", "--ods", base + ".ods"});
            ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
            files << base + ".xlsx" << base + ".ods";
        }
        const QJsonArray read = inOffice(fixture.folder(), locale.name, {QJsonObject{{"read", true}}}, files);
        ASSERT_EQ(read.size(), files.size());
        for (qsizetype file = 0; file < files.size(); file += 2) {
            SCOPED_TRACE(files[file].toStdString());
            const QJsonArray xlsx = read.at(file).toArray().at(0).toArray();
            const QJsonArray ods = read.at(file + 1).toArray().at(0).toArray();
            ASSERT_EQ(xlsx.size(), ods.size());
            ASSERT_GT(xlsx.size(), 8);
            for (qsizetype row = 0; row < xlsx.size(); ++row) {
                for (qsizetype column = 0; column < xlsx.at(row).toArray().size(); ++column) {
                    const QJsonValue a = xlsx.at(row).toArray().at(column),
                                     b = ods.at(row).toArray().at(column);
                    EXPECT_EQ(a["formula"], b["formula"]) << row << "," << column;
                    EXPECT_NEAR(a["value"].toDouble(), b["value"].toDouble(), 1e-9) << row << "," << column;
                    // Only a date's text may differ: the same day, in the locale's order.
                    const bool date = files[file].contains("open-invoices") && column == 4 && row > 3;
                    if (!date) {
                        EXPECT_EQ(a["text"], b["text"]) << row << "," << column;
                    }
                }
            }
        }
    }
}

// LibreOffice opens the CSV file in the locale with its own defaults for numbers: every amount and date
// is a number, not text, the names as written.
TEST(Spreadsheets, CsvOpensAsNumbersInTheLocalesSpreadsheet) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString detailed = fixture.folder() + "/detailed.csv", open = fixture.folder() + "/open.csv";
    for (const Locale& locale : kLocales) {
        SCOPED_TRACE(locale.name);
        ASSERT_EQ(exportReport(fixture, "detailed", locale.name, {"--csv", detailed}).exitCode, 0);
        ASSERT_EQ(exportReport(fixture, "open-invoices", locale.name, {"--csv", open}).exitCode, 0);
        const QJsonArray read = inOffice(
            fixture.folder(), locale.name,
            {QJsonObject{{"separator", locale.separator}}, QJsonObject{{"read", true}}}, {detailed, open});
        ASSERT_EQ(read.size(), 2);
        const QJsonArray rows = read.at(0).toArray().at(0).toArray();
        ASSERT_EQ(rows.size(), 5);
        EXPECT_EQ(shown(rows, 2, 3), "Smith, Jones; Co");
        const double amounts[][2] = {{1234.5, 1000.25}, {300, 300}, {99, 9}, {80.4, 20}};
        for (int row = 1; row <= 4; ++row)
            for (int column = 4; column <= 5; ++column) {
                const QJsonValue cell = rows.at(row).toArray().at(column);
                ASSERT_TRUE(cell["value"].isDouble()) << row << ": " << cell["text"].toString().toStdString();
                EXPECT_NEAR(cell["value"].toDouble(), amounts[row - 1][column - 4], 1e-9) << row;
            }
        const QJsonArray invoices = read.at(1).toArray().at(0).toArray();
        ASSERT_EQ(invoices.size(), 4);
        EXPECT_NEAR(valueOf(invoices, 1, 4), 45352, 1e-9); // 2024-03-01, a date
        EXPECT_NEAR(valueOf(invoices, 3, 4), 45353.5, 1e-9);
        EXPECT_NEAR(valueOf(invoices, 1, 7), 234.25, 1e-9);
    }
}

// Texts and group values a spreadsheet could misread, through both writers: LibreOffice shows every
// text as written (blanks, tabs and line ends kept; a control character XML cannot hold as U+FFFD),
// and each group's sum counts its own rows alone, though its value looks like a condition ("<5",
// "A*") or differs from another only in case. The ODS package's first entry is its stored mimetype.
TEST(Spreadsheets, TextsAndGroupsReadBackAsWritten) {
    using yvo::exporting::ColumnKind;
    yvo::exporting::Table table;
    table.title = "Texts";
    table.groupHeading = "Group";
    table.subtotalLabel = "Sum";
    table.columns = {{"Name"}, {"Amount", ColumnKind::Amount, "#,0.00"}};
    const QString texts[] = {
        "  two blanks first",
        "last two  ",
        "a  b   c",
        "tab\there",
        "line\nend",
        "<&>\"'",
        QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD and \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"),
        "bell\u0001"};
    const QString groups[] = {"<5", "<5", "A*", "Ab", "rent", "Rent", "Rent", "=1+1"};
    for (std::size_t i = 0; i < std::size(texts); ++i)
        table.rows.push_back({groups[i], {texts[i], 1000.0 * double(i + 1) + 0.25}});
    QTemporaryDir folder;
    const QString ods = folder.filePath("texts.ods"), xlsx = folder.filePath("texts.xlsx");
    yvo::exporting::saveOds({&table, 1}, ods);
    yvo::exporting::saveXlsx({&table, 1}, xlsx);

    QProcess zip;
    zip.start(kPython, {"-c",
                        "import sys, zipfile; i = zipfile.ZipFile(sys.argv[1]).infolist()[0]; "
                        "print(i.filename, i.compress_type, len(i.extra))",
                        ods});
    ASSERT_TRUE(zip.waitForFinished());
    EXPECT_EQ(zip.readAllStandardOutput().trimmed(), "mimetype 0 0");

    const QJsonArray files = inOffice(folder.path(), "en_US", {QJsonObject{{"read", true}}}, {ods, xlsx});
    ASSERT_EQ(files.size(), 2);
    for (const QJsonValue& file : files) {
        SCOPED_TRACE(file == files.at(0) ? "ODS" : "XLSX");
        const QJsonArray rows = file.toArray().at(0).toArray();
        ASSERT_GE(rows.size(), 4 + 8 + 1 + 6 + 1);
        for (int i = 0; i < 8; ++i) {
            QString expected = texts[i];
            expected.replace(QChar(1), file == files.at(0) ? QChar(QChar::ReplacementCharacter) : QChar(1));
            EXPECT_EQ(rows.at(4 + i).toArray().at(1)["text"].toString(), expected) << i;
            EXPECT_EQ(rows.at(4 + i).toArray().at(0)["text"].toString(), groups[i]) << i;
        }
        // The sums after a blank row: "<5", "A*", "Ab", "rent", "Rent", "=1+1", then the total.
        const double sums[] = {1000.25 + 2000.25, 3000.25, 4000.25, 5000.25,
                               6000.25 + 7000.25, 8000.25, 36002};
        for (int i = 0; i < 7; ++i)
            EXPECT_NEAR(valueOf(rows, 13 + i, 2), sums[i], 1e-6) << i;
        EXPECT_EQ(shown(rows, 18, 1), "=1+1");
    }

    // An amount that is no number (a damaged file) is the text the report prints, and so are the sums
    // it makes no number; the file stays readable.
    table.rows[0].values[1] = std::numeric_limits<double>::quiet_NaN();
    table.rows[1].values[1] = std::numeric_limits<double>::infinity();
    yvo::exporting::saveOds({&table, 1}, ods);
    yvo::exporting::saveXlsx({&table, 1}, xlsx);
    const QJsonArray damaged = inOffice(folder.path(), "en_US", {QJsonObject{{"read", true}}}, {ods, xlsx});
    ASSERT_EQ(damaged.size(), 2);
    for (const QJsonValue& file : damaged) {
        SCOPED_TRACE(file == damaged.at(0) ? "ODS" : "XLSX");
        const QJsonArray rows = file.toArray().at(0).toArray();
        ASSERT_GE(rows.size(), 20);
        EXPECT_EQ(shown(rows, 4, 2), "NaN");
        EXPECT_EQ(shown(rows, 5, 2), "INF");
        EXPECT_EQ(shown(rows, 13, 2), "NaN"); // the sum of "<5"
        EXPECT_NEAR(valueOf(rows, 14, 2), 3000.25, 1e-6);
    }
}

// Nothing is written when a spreadsheet target is refused, not even the PDF asked for beside it.
TEST(Spreadsheets, NeverWrittenOntoTheBillingFile) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString db = fixture.file();
    const QByteArray before = fixture.digest();
    for (const char* option : {"--csv", "--xlsx", "--ods"}) {
        for (const QString& target : {db, db + "-wal"}) {
            const Outcome run = exportReport(fixture, "summary", "en_US",
                                             {"--pdf", fixture.folder() + "/report.pdf", option, target});
            EXPECT_EQ(run.exitCode, 1) << option;
            EXPECT_TRUE(run.stdErr.contains("yvo-export: Cannot write " + target))
                << run.stdErr.toStdString();
            EXPECT_EQ(fixture.digest(), before) << option;
            EXPECT_FALSE(QFile::exists(db + "-wal")) << option;
            EXPECT_EQ(QDir(fixture.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"YVO.mdb"})
                << option;
        }
    }
}
