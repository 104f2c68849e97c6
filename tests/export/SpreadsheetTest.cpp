// yvo-export's CSV and XLSX files read back by independent readers (Python's csv module, openpyxl,
// LibreOffice), compared value by value with the report's own figures in its PDF, in en_US and de_DE.
#include "platform/text/Regional.h"
#include "tests/support/BillingFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <gtest/gtest.h>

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

struct Locale {
    const char* name;
    const char* separator;
};
const Locale kLocales[] = {{"en_US", ","}, {"de_DE", ";"}};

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
    std::vector<QJsonArray> rows;

    QJsonValue cell(std::size_t row, int column) const {
        return row < rows.size() ? rows[row].at(column) : QJsonValue();
    }
    QJsonValue value(std::size_t row, int column) const { return cell(row, column)["value"]; }
};

Sheet readSheet(const QString& file) {
    const QJsonArray sheets = readBack({"xlsx", file})["sheets"].toArray();
    EXPECT_EQ(sheets.size(), 1);
    const QJsonObject sheet = sheets.at(0).toObject();
    Sheet result{sheet["name"].toString(), sheet["freeze"].toString(), sheet["filter"].toString(), {}};
    for (const QJsonValue& row : sheet["rows"].toArray())
        result.rows.push_back(row.toArray());
    return result;
}

// "E5:E10" for range("E", 5, 10); "E5" for a range of one cell.
QString range(const char* column, int first, int last) {
    if (first == last)
        return QString::fromLatin1(column) + QString::number(first);
    return QStringLiteral("%1%2:%1%3").arg(QString::fromLatin1(column)).arg(first).arg(last);
}

// Whether the report's PDF shows the text; pdftotext gives no-break spaces as plain ones.
bool inPdf(const Outcome& run, QString text) {
    text.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
    QString pdf = run.pdfText;
    pdf.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
    return pdf.contains(text);
}

// The text the report prints for an amount, in the locale the export ran in.
QString printed(double value, const char* mask, const char* locale) {
    QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    const QString text = yvo::text::formatMask(value, QString::fromLatin1(mask));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return text;
}

// A sum row: bold, a SUBTOTAL over the given range, its cached value printed by the report.
void expectTotal(const Sheet& sheet, std::size_t row, int column, const QString& range, const char* format,
                 const Outcome& run, const char* mask, const char* locale) {
    const QJsonValue cell = sheet.cell(row, column);
    EXPECT_EQ(cell["formula"].toString(), "=SUBTOTAL(9," + range + ")") << row;
    EXPECT_EQ(cell["format"].toString(), format) << row;
    EXPECT_TRUE(cell["bold"].toBool()) << row;
    const QString figure = printed(cell["value"].toDouble(), mask, locale);
    EXPECT_TRUE(inPdf(run, figure)) << row << ": " << figure.toStdString();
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

        // Amounts with a "." decimal and no grouping in every locale; names as printed.
        const std::vector<QStringList> expected = {
            {"Category", "First Name", "Last Name", "Company", "Total Due", "Total Paid"},
            {"Consulting", "Anna", "Smith", "1st Avenue Books", "1234.50", "1000.25"},
            {"Consulting", "Bob", "O\"Neil", "Smith, Jones; Co", "300.00", "300.00"},
            {"Rent", "Anna", "Smith", "1st Avenue Books", "99.00", "9.00"},
            {"Rent", "Bob", "O\"Neil", "Smith, Jones; Co", "80.40", "20.00"},
        };
        EXPECT_EQ(csvRows(csv, locale.separator), expected);

        const Sheet sheet = readSheet(xlsx);
        EXPECT_EQ(sheet.name, "Detailed Report");
        EXPECT_EQ(sheet.value(0, 0), "Detailed Report");
        EXPECT_TRUE(inPdf(run, sheet.value(1, 0).toString())) << sheet.value(1, 0).toString().toStdString();
        EXPECT_TRUE(sheet.value(1, 0).toString().startsWith("Paid date between "));
        EXPECT_EQ(sheet.freeze, "A5");
        EXPECT_TRUE(sheet.filter.startsWith("A4:F")) << sheet.filter.toStdString();
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(sheet.value(3, column), expected[0][column]);
        // Detail rows 5-6, the Consulting subtotal on 7, rows 8-9, the Rent subtotal on 10, the totals.
        const std::size_t detailRows[] = {4, 5, 7, 8};
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t row = detailRows[i];
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(sheet.value(row, column), expected[i + 1][column]) << row;
            for (int column = 4; column < 6; ++column) {
                EXPECT_DOUBLE_EQ(sheet.value(row, column).toDouble(), expected[i + 1][column].toDouble())
                    << row;
                EXPECT_EQ(sheet.cell(row, column)["format"].toString(), "#,##0");
            }
        }
        EXPECT_EQ(sheet.value(6, 1), "Total by Category");
        EXPECT_EQ(sheet.value(9, 1), "Total by Category");
        EXPECT_EQ(sheet.value(10, 0), "Total");
        for (const auto& [column, letter] : {std::pair{4, "E"}, std::pair{5, "F"}}) {
            expectTotal(sheet, 6, column, range(letter, 5, 6), "#,##0", run, "#,", locale.name);
            expectTotal(sheet, 9, column, range(letter, 8, 9), "#,##0", run, "#,", locale.name);
            expectTotal(sheet, 10, column, range(letter, 5, 10), "#,##0", run, "#,", locale.name);
        }
        EXPECT_DOUBLE_EQ(sheet.value(10, 4).toDouble(), 1234.5 + 300 + 99 + 80.4);
        const QString totalsLine = sheet.value(12, 0).toString();
        EXPECT_TRUE(totalsLine.startsWith("Net Income : ")) << totalsLine.toStdString();
        EXPECT_TRUE(inPdf(run, totalsLine)) << totalsLine.toStdString();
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
        EXPECT_EQ(csvRows(csv, locale.separator), expected);

        const Sheet sheet = readSheet(xlsx);
        EXPECT_EQ(sheet.value(0, 0), "Summary Report");
        EXPECT_EQ(sheet.value(4, 0), "Expense");
        EXPECT_EQ(sheet.value(4, 1), "Rent");
        EXPECT_EQ(sheet.cell(4, 2)["format"].toString(), "0.00");
        EXPECT_EQ(sheet.value(5, 1), "SUM");
        EXPECT_EQ(sheet.value(6, 0), "Income");
        for (const auto& [column, letter] : {std::pair{2, "C"}, std::pair{3, "D"}}) {
            expectTotal(sheet, 5, column, range(letter, 5, 5), "0.00", run, "0.00", locale.name);
            expectTotal(sheet, 7, column, range(letter, 7, 7), "0.00", run, "0.00", locale.name);
            expectTotal(sheet, 8, column, range(letter, 5, 8), "0.00", run, "0.00", locale.name);
        }
        EXPECT_TRUE(inPdf(run, sheet.value(10, 0).toString()));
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
        EXPECT_EQ(csvRows(csv, locale.separator), expected);

        const Sheet sheet = readSheet(xlsx);
        EXPECT_EQ(sheet.value(0, 0), "Outstanding Invoices");
        EXPECT_EQ(sheet.value(4, 4), "2024-03-01T00:00:00");
        EXPECT_EQ(sheet.value(5, 4), "2024-03-31T00:00:00");
        EXPECT_EQ(sheet.value(6, 4), "2024-03-02T12:00:00");
        EXPECT_EQ(sheet.cell(4, 5)["format"].toString(), "#,##0.00");
        EXPECT_EQ(sheet.value(7, 0), "Total");
        for (const auto& [column, letter] : {std::pair{5, "F"}, std::pair{6, "G"}, std::pair{7, "H"}})
            expectTotal(sheet, 7, column, range(letter, 5, 7), "#,##0.00", run, "#,0.00", locale.name);
        EXPECT_DOUBLE_EQ(sheet.value(7, 7).toDouble(), 234.25 + 90 + 60.4);
    }
}

// LibreOffice opens the workbook and shows each amount as the report prints it: the detail rows, the
// subtotals and the grand totals, through the number formats.
TEST(Spreadsheets, LibreOfficeShowsTheReportsFigures) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString pdf = fixture.folder() + "/report.pdf", xlsx = fixture.folder() + "/report.xlsx";
    const Outcome run = exportReport(fixture, "detailed", "en_US", {"--pdf", pdf, "--xlsx", xlsx});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();

    QProcess office;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "en_US.UTF-8");
    office.setProcessEnvironment(environment);
    office.start("soffice", {"-env:UserInstallation=file://" + fixture.folder() + "/office-profile",
                             "--headless", "--convert-to",
                             // comma, quote, UTF-8, from line 1, en-US, cells as shown
                             "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true", "--outdir",
                             fixture.folder() + "/office", xlsx});
    ASSERT_TRUE(office.waitForFinished(120000));
    ASSERT_EQ(office.exitCode(), 0) << office.readAllStandardError().toStdString();
    const QJsonArray rows = readBack({"csv", fixture.folder() + "/office/report.csv", ","})["rows"].toArray();
    ASSERT_EQ(rows.size(), 13);
    const auto field = [&](int row, int column) { return rows.at(row).toArray().at(column).toString(); };
    EXPECT_EQ(field(0, 0), "Detailed Report");
    EXPECT_EQ(field(4, 3), "1st Avenue Books");
    // Rows 5-6 and 8-9 are detail rows, 7 and 10 subtotals, 11 the grand totals.
    const struct {
        int row;
        double due, paid;
    } figures[] = {{4, 1234.5, 1000.25}, {5, 300, 300},  {6, 1534.5, 1300.25}, {7, 99, 9},
                   {8, 80.4, 20},        {9, 179.4, 29}, {10, 1713.9, 1329.25}};
    for (const auto& figure : figures) {
        EXPECT_EQ(field(figure.row, 4), printed(figure.due, "#,", "en_US")) << figure.row;
        EXPECT_EQ(field(figure.row, 5), printed(figure.paid, "#,", "en_US")) << figure.row;
    }
    EXPECT_TRUE(inPdf(run, field(10, 4)));
    EXPECT_TRUE(inPdf(run, field(12, 0)));
}

// Nothing is written when a spreadsheet target is refused, not even the PDF asked for beside it.
TEST(Spreadsheets, NeverWrittenOntoTheBillingFile) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString db = fixture.file();
    const QByteArray before = fixture.digest();
    for (const char* option : {"--csv", "--xlsx"}) {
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
