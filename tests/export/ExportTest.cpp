// yvo-export run as a user runs it, on a fixture billing file; its PDF read back with pdftotext.
#include "platform/report/SavedReport.h"
#include "tests/support/BillingFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The columns of TRANS, as the expected totals use them, are id, client, category, date serial,
// amount and paid. In March, paid income is 1000 (Consulting) plus 20 (Hosting), which is 1020,
// and paid expense is 300 (Rent). The April row falls outside march()'s range but is still listed
// by Open Invoices.
const QString kFixture = QStringLiteral(
    "INSERT INTO INEXTB VALUES (1, 'Consulting', 'IN'), (2, 'Rent', 'EX'), (3, 'Hosting', 'IN');"
    "INSERT INTO CLIENTS VALUES (1, 'Anna', 'Smith', '\u00A2st Avenue Books', 1, 0, 0);"
    "INSERT INTO TRANS VALUES (1, 1, 1, 45352, 1500, 1000)," // 3/1/2024
    "                         (2, 1, 2, 45366, 300, 300),"   // 3/15/2024
    "                         (3, 1, 3, 45382, 80, 20),"     // 3/31/2024
    "                         (4, 1, 1, 45400, 99, 9);");    // 4/18/2024

// Filled by exportReport. exitCode stays -1 when the process did not finish in time, so any check
// for 0, 1 or 2 fails.
struct Result {
    int exitCode = -1;
    QString stdErr;
    QByteArray stdOut;
    QString pdfText; // empty when no PDF was written
};

// Runs yvo-export with the given arguments and waits up to 60 s. If a file named pdf then exists,
// it is read back as layout text with pdftotext; pass an empty name where no PDF is expected.
Result exportReport(const QStringList& arguments, const QString& pdf) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fixed locale, so dates and amounts in the output do not follow the locale of the machine
    // running the tests.
    environment.insert("LC_ALL", "en_US.UTF-8");
    // The offscreen platform plugin lets the program render without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(YVO_BINARY_DIR "/bin/yvo-export"), arguments);
    Result result;
    if (!process.waitForFinished(60000))
        return result;
    result.exitCode = process.exitCode();
    result.stdErr = QString::fromUtf8(process.readAllStandardError());
    result.stdOut = process.readAllStandardOutput();
    // This checks the name only, so a file left at that name by an earlier run in the same test is
    // read as well.
    if (QFile::exists(pdf)) {
        QProcess pdftotext;
        // -layout keeps each row's columns on one line, which the whitespace in patterns such as
        // 'Total Due:\s+1,880' relies on; '-' sends the text to standard output.
        pdftotext.start("pdftotext", {"-layout", pdf, "-"});
        pdftotext.waitForFinished();
        result.pdfText = QString::fromUtf8(pdftotext.readAllStandardOutput());
    }
    return result;
}

// What a poppler tool says about a file.
QString poppler(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    // Waits with QProcess's default timeout and returns whatever the tool wrote, which is an empty
    // string if it could not run.
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Arguments for one report over March 2024, written as a PDF to pdf; tests append further options
// to this list.
QStringList march(const yvo::test::BillingFixture& fixture, const QString& report, const QString& pdf) {
    return {"--db",       fixture.file(), "--report",   report,  "--from",
            "2024-03-01", "--to",         "2024-03-31", "--pdf", pdf};
}

} // namespace

TEST(Export, DetailedReportWithEveryCategoryTicked) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString pdf = fixture.folder() + "/detailed.pdf";
    const Result result = exportReport(march(fixture, "detailed", pdf), pdf);
    ASSERT_EQ(result.exitCode, 0) << result.stdErr.toStdString();
    const QString& text = result.pdfText;
    EXPECT_TRUE(text.contains("Detailed Report"));
    EXPECT_TRUE(text.contains("Paid date between 3/1/2024 to 3/31/2024"));
    for (const char* category : {"Consulting", "Hosting", "Rent"})
        EXPECT_TRUE(text.contains(category)) << category;
    EXPECT_TRUE(text.contains("1st Avenue Books"));
    // 1,880 is the sum of the three March amounts, 1500 + 300 + 80; the April row's 99 is left
    // out.
    EXPECT_TRUE(text.contains(QRegularExpression("Total Due:\\s+1,880")));
    // Paid income of 1000 + 20 = 1020, less the 300 paid on Rent, gives 720.
    EXPECT_TRUE(text.contains("Net Income : $1,020.00 - $300.00 = $720.00"));
}

// The PDF is titled, authored and dated as the preview saves it; --pdfa makes it PDF/A-1b, which
// names itself in its XMP, carries a colour profile as its output intent and embeds every font.
TEST(Export, PdfCarriesItsTitleAuthorAndDateAndIsPdfaWhenAsked) {
    yvo::test::BillingFixture fixture(kFixture);
    // The same summary is written twice, plain and with --pdfa. Every PDF/A marker below must
    // appear exactly when archive is true, while title, author, date and embedded fonts are
    // required in both.
    for (const bool archive : {false, true}) {
        const QString pdf = fixture.folder() + (archive ? "/archive.pdf" : "/plain.pdf");
        QStringList arguments = march(fixture, "summary", pdf);
        if (archive)
            arguments << "--pdfa";
        const Result result = exportReport(arguments, pdf);
        ASSERT_EQ(result.exitCode, 0) << result.stdErr.toStdString();
        const QString info = poppler("pdfinfo", {pdf});
        EXPECT_TRUE(info.contains(
            QRegularExpression("^Title: +Summary Report \\S+ to \\S+$", QRegularExpression::MultilineOption)))
            << info.toStdString();
        EXPECT_TRUE(
            info.contains(QRegularExpression("^CreationDate: +\\S", QRegularExpression::MultilineOption)))
            << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression("^Author: +\\S", QRegularExpression::MultilineOption)))
            << info.toStdString();
        // -meta prints the XMP metadata, where the creator and the PDF/A part and conformance
        // entries sit.
        const QString meta = poppler("pdfinfo", {"-meta", pdf});
        EXPECT_TRUE(meta.contains(QRegularExpression("<dc:creator><rdf:Seq><rdf:li>[^<]+</rdf:li>")))
            << meta.toStdString();
        EXPECT_EQ(meta.contains("<pdfaid:part>1</pdfaid:part>"), archive) << meta.toStdString();
        EXPECT_EQ(meta.contains("<pdfaid:conformance>B</pdfaid:conformance>"), archive);
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Searched in the raw bytes, since the output intent is a key in the file itself.
        EXPECT_EQ(file.readAll().contains("/OutputIntents"), archive);
        // pdffonts prints a heading line and a dashed line before one line per font, and mid(2)
        // skips those two.
        const QStringList fonts = poppler("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
        EXPECT_FALSE(fonts.isEmpty());
        // The pattern is anchored at the end of the line: emb must be yes, followed by sub and uni
        // as yes or no, then the object and generation numbers.
        for (const QString& font : fonts)
            EXPECT_TRUE(
                font.contains(QRegularExpression("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$")))
                << "not embedded: " << font.toStdString();
    }
}

TEST(Export, OnlyAndTypeChooseTheTickedCategories) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString pdf = fixture.folder() + "/summary.pdf";
    // Codes 3 and 2 tick Hosting and Rent; Consulting, code 1, is left unticked and must not be
    // listed.
    Result only = exportReport(march(fixture, "summary", pdf) + QStringList{"--only", "3,2"}, pdf);
    ASSERT_EQ(only.exitCode, 0) << only.stdErr.toStdString();
    EXPECT_TRUE(only.pdfText.contains("Hosting"));
    EXPECT_TRUE(only.pdfText.contains("Rent"));
    EXPECT_FALSE(only.pdfText.contains("Consulting"));

    // Codes 2 and 3 are both ticked, but --type income keeps only the IN codes. That leaves
    // Hosting, paid 20 in March, which gives the $20.00 total.
    Result income =
        exportReport(march(fixture, "summary", pdf) + QStringList{"--type", "income", "--only", "2,3"}, pdf);
    ASSERT_EQ(income.exitCode, 0);
    EXPECT_TRUE(income.pdfText.contains("Hosting"));
    EXPECT_FALSE(income.pdfText.contains("Rent")); // an expense code is not listed under income
    EXPECT_TRUE(income.pdfText.contains("Total Income = $20.00"));

    // An empty --only ticks no category, so there is no Income heading line and every figure in
    // the net line is zero.
    Result none = exportReport(march(fixture, "summary", pdf) + QStringList{"--only", ""}, pdf);
    ASSERT_EQ(none.exitCode, 0);
    EXPECT_FALSE(
        none.pdfText.contains(QRegularExpression("^\\s*Income\\s*$", QRegularExpression::MultilineOption)));
    EXPECT_TRUE(none.pdfText.contains("Net Income : $0.00 - $0.00 = $0.00"));
}

TEST(Export, OpenInvoicesIgnoreDatesAndTicks) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString pdf = fixture.folder() + "/open.pdf";
    // No category is ticked and March dates are given, yet all rows are listed. The balance of 650
    // is 500 + 0 + 60 + 90, each row's amount less what was paid.
    const Result result = exportReport(march(fixture, "open-invoices", pdf) + QStringList{"--only", ""}, pdf);
    ASSERT_EQ(result.exitCode, 0) << result.stdErr.toStdString();
    EXPECT_TRUE(result.pdfText.contains("Outstanding Invoices"));
    EXPECT_TRUE(result.pdfText.contains("4/18/2024")); // outside the date range, listed all the same
    EXPECT_TRUE(result.pdfText.contains(QRegularExpression("Total Balance:\\s+650.00")));
}

// The transactions list of a client in a category: with dates, between them; without, of every date;
// the arguments it needs are asked for by name.
TEST(Export, TransactionsOfAClientInACategory) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString pdf = fixture.folder() + "/list.pdf";
    // Client 1 in category 1, Consulting; each case adds the date range and the output.
    const QStringList list = {"--db", fixture.file(), "--report", "transactions", "--client",
                              "1",    "--only",       "1"};
    const Result march =
        exportReport(list + QStringList{"--from", "2024-03-01", "--to", "2024-03-31", "--pdf", pdf}, pdf);
    ASSERT_EQ(march.exitCode, 0) << march.stdErr.toStdString();
    EXPECT_TRUE(march.pdfText.contains("Client Transactions"));
    EXPECT_TRUE(march.pdfText.contains("Anna Smith, 1st Avenue Books: Consulting"))
        << march.pdfText.toStdString();
    // In March only transaction 1 is Consulting: amount 1,500, paid 1,000, balance 500.
    EXPECT_TRUE(march.pdfText.contains(QRegularExpression("Total\\s+1,500.00\\s+1,000.00\\s+500.00")));
    EXPECT_FALSE(march.pdfText.contains("4/18/2024"));

    const Result all = exportReport(list + QStringList{"--pdf", pdf}, pdf);
    ASSERT_EQ(all.exitCode, 0) << all.stdErr.toStdString();
    EXPECT_TRUE(all.pdfText.contains("All dates"));
    // Without dates the April row joins in: 1500 + 99, 1000 + 9 and 500 + 90.
    EXPECT_TRUE(all.pdfText.contains(QRegularExpression("Total\\s+1,599.00\\s+1,009.00\\s+590.00")));

    // Each of these is refused as a mistake in the arguments, with exit code 2 and a message
    // naming what is wanted.
    const struct {
        const char* why;
        QStringList arguments;
        const char* message;
    } refused[] = {
        {"no client",
         {"--db", fixture.file(), "--report", "transactions", "--only", "1", "--pdf", pdf},
         "--report transactions wants --client ID"},
        {"no category",
         {"--db", fixture.file(), "--report", "transactions", "--client", "1", "--pdf", pdf},
         "--report transactions wants --only CODE"},
        {"one date", list + QStringList{"--from", "2024-03-01", "--pdf", pdf}, "both --from and --to"},
        {"a client for another report",
         {"--db", fixture.file(), "--report", "detailed", "--client", "1", "--pdf", pdf},
         "--client goes only with --report transactions"},
        {"a client that is no number",
         {"--db", fixture.file(), "--report", "transactions", "--client", "x", "--only", "1", "--pdf", pdf},
         "--client wants client IDs"},
    };
    for (const auto& c : refused) {
        const Result result = exportReport(c.arguments, pdf);
        EXPECT_EQ(result.exitCode, 2) << c.why;
        EXPECT_TRUE(result.stdErr.contains(QString::fromLatin1(c.message)))
            << c.why << ": " << result.stdErr.toStdString();
    }
}

// Each case must fail, print exactly one line that begins 'yvo-export: ' and contains the given
// part, and leave no file at pdf.
TEST(Export, ErrorsAreOneLineAndNeverLeaveAHalfPdf) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString pdf = fixture.folder() + "/out.pdf";
    // Removed so that the check after each case sees only what that run wrote.
    QFile::remove(pdf);
    // A file that exists but is not a billing database, for the --db case below.
    QFile notBilling(fixture.folder() + "/notes.txt");
    ASSERT_TRUE(notBilling.open(QIODevice::WriteOnly));
    notBilling.write("just some text\n");
    notBilling.close();
    struct Case {
        const char* why;
        QStringList arguments;
        const char* message;
    };
    const QString db = fixture.file();
    const Case cases[] = {
        {"no database", {"--report", "detailed", "--pdf", pdf}, "--db"},
        {"unknown option",
         {"--db", db, "--report", "detailed", "--pdf", pdf, "--bogus"},
         "unknown option --bogus"},
        {"no output", {"--db", db, "--report", "detailed"}, "--pdf"},
        {"unknown report", {"--db", db, "--report", "weekly", "--pdf", pdf}, "weekly"},
        {"bad date", {"--db", db, "--report", "summary", "--from", "2024-02-30", "--pdf", pdf}, "2024-02-30"},
        {"bad type", {"--db", db, "--report", "summary", "--type", "all", "--pdf", pdf}, "all"},
        {"bad code", {"--db", db, "--report", "summary", "--only", "1,x", "--pdf", pdf}, "x"},
        {"PDF/A without a PDF",
         {"--db", db, "--report", "summary", "--csv", fixture.folder() + "/out.csv", "--pdfa"},
         "--pdfa"},
        {"missing file",
         {"--db", fixture.folder() + "/none.mdb", "--report", "detailed", "--pdf", pdf},
         "none.mdb"},
        {"not a billing file",
         {"--db", notBilling.fileName(), "--report", "detailed", "--pdf", pdf},
         "notes.txt"},
        {"unwritable output",
         {"--db", db, "--report", "detailed", "--pdf", fixture.folder() + "/no/such/dir/x.pdf"},
         "x.pdf"},
    };
    for (const Case& c : cases) {
        const Result result = exportReport(c.arguments, pdf);
        EXPECT_NE(result.exitCode, 0) << c.why;
        QString message = result.stdErr;
        // Lines beginning 'QStandardPaths:' are dropped before counting, so only the program's own
        // output is held to one line.
        message.remove(QRegularExpression("^QStandardPaths:[^\n]*\n", QRegularExpression::MultilineOption));
        // One newline means a single line of message, ended by its newline.
        EXPECT_EQ(message.count('\n'), 1) << c.why << ": " << message.toStdString();
        EXPECT_TRUE(message.startsWith("yvo-export: ")) << c.why;
        EXPECT_TRUE(message.contains(c.message)) << c.why << ": " << message.toStdString();
        // No case may leave a PDF behind, whatever stage it failed at.
        EXPECT_FALSE(QFile::exists(pdf)) << c.why;
    }

    // A failing run leaves an existing file of that name as it was.
    QFile previous(pdf);
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("previous");
    previous.close();
    // Removing a table lets the arguments pass and the run fail later, while the report is being
    // made; the earlier file must still hold 'previous'.
    fixture.exec("DROP TABLE INEXTB;");
    const Result failed = exportReport(march(fixture, "detailed", pdf), pdf);
    EXPECT_NE(failed.exitCode, 0);
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    EXPECT_EQ(previous.readAll(), "previous");
}

// Two outputs on one file, however its name is spelled, are refused before anything is written: else
// the file would hold only the output written last.
TEST(Export, TwoOutputsOnOneFileAreRefused) {
    yvo::test::BillingFixture fixture(kFixture);
    const QDir folder(fixture.folder());
    ASSERT_TRUE(folder.mkdir("out"));
    QFile kept(folder.filePath("out/kept.csv"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("kept");
    kept.close();
    // link.xlsx is a symbolic link to kept.csv, hard.ods is a second hard link to it, and
    // dangling.yvr links to new.pdf, which does not exist yet.
    ASSERT_TRUE(QFile::link(folder.filePath("out/kept.csv"), folder.filePath("out/link.xlsx")));
    ASSERT_EQ(::link(QFile::encodeName(folder.filePath("out/kept.csv")).constData(),
                     QFile::encodeName(folder.filePath("out/hard.ods")).constData()),
              0);
    ASSERT_TRUE(QFile::link(folder.filePath("out/new.pdf"), folder.filePath("out/dangling.yvr")));
    const QString out = folder.filePath("out");
    const QStringList run = {"--db", fixture.file(), "--report", "summary"};
    const struct {
        const char* why;
        QStringList arguments;
        const char* first;
        const char* second;
    } cases[] = {
        {"one name", run + QStringList{"--pdf", out + "/x", "--yvr", out + "/x"}, "--pdf", "--yvr"},
        {"dots", run + QStringList{"--csv", out + "/x", "--xlsx", out + "/../out/./x"}, "--csv", "--xlsx"},
        {"relative",
         run + QStringList{"--ods", out + "/x", "--xlsx", QDir::current().relativeFilePath(out + "/x")},
         "--xlsx", "--ods"},
        {"symbolic link", run + QStringList{"--csv", out + "/kept.csv", "--xlsx", out + "/link.xlsx"},
         "--csv", "--xlsx"},
        {"hard link", run + QStringList{"--pdf", out + "/kept.csv", "--ods", out + "/hard.ods"}, "--pdf",
         "--ods"},
        {"link to a new file", run + QStringList{"--pdf", out + "/new.pdf", "--yvr", out + "/dangling.yvr"},
         "--pdf", "--yvr"},
        {"saved report",
         {"--open", out + "/r.yvr", "--pdf", out + "/x", "--yvr", out + "/x"},
         "--pdf",
         "--yvr"},
    };
    // QDir::System is needed for the dangling link to be listed at all; each case must leave this
    // list unchanged.
    const QStringList before = QDir(out).entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const auto& c : cases) {
        // out/x is passed as the PDF to read back, and nothing should be written there.
        const Result result = exportReport(c.arguments, out + "/x");
        EXPECT_EQ(result.exitCode, 2) << c.why;
        EXPECT_TRUE(
            result.stdErr.contains(QStringLiteral("yvo-export: %1 and %2 name the same file ")
                                       .arg(QString::fromLatin1(c.first), QString::fromLatin1(c.second))))
            << c.why << ": " << result.stdErr.toStdString();
        EXPECT_TRUE(result.stdErr.contains("each output needs a file of its own")) << c.why;
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::System | QDir::Hidden), before) << c.why;
    }
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // kept.csv, the target of both links, still holds its original bytes.
    EXPECT_EQ(kept.readAll(), "kept");
}

TEST(Export, NeverWritesOverTheBillingFileHoweverItIsSpelled) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString db = fixture.file();
    const QString folder = fixture.folder();
    ASSERT_TRUE(QDir(folder).mkpath("sub"));
    // A symbolic link and a hard link to the database, plus a link to its whole folder, so each
    // spelling below reaches the same file.
    ASSERT_TRUE(QFile::link(db, folder + "/link.pdf"));
    ASSERT_TRUE(QFile::link(folder, folder + "/sub/folder-link"));
    ASSERT_EQ(::link(QFile::encodeName(db).constData(), QFile::encodeName(folder + "/hard.pdf").constData()),
              0);
    // A digest of the database taken before any case and compared after each one.
    const QByteArray before = fixture.digest();
    struct Case {
        const char* why;
        QString pdf;
        const char* reason;
    };
    const Case cases[] = {
        {"through .", folder + "/./YVO.mdb", "it is the billing database"},
        {"through ..", folder + "/sub/../YVO.mdb", "it is the billing database"},
        {"a symbolic link", folder + "/link.pdf", "it is the billing database"},
        {"a linked folder", folder + "/sub/folder-link/YVO.mdb", "it is the billing database"},
        {"a hard link", folder + "/hard.pdf", "it is the billing database"},
        {"its write-ahead log", folder + "/YVO.mdb-wal", "it is a working file of the billing database"},
        {"its journal, through ..", folder + "/sub/../YVO.mdb-journal",
         "it is a working file of the billing database"},
        {"a folder", folder + "/sub", "it is a folder"},
    };
    for (const Case& c : cases) {
        // The target is passed as --pdf, and the empty second argument means no PDF is read back.
        const Result result = exportReport(march(fixture, "summary", c.pdf), QString());
        // Exit code 1, as for a file that cannot be written, rather than the 2 used for argument
        // mistakes.
        EXPECT_EQ(result.exitCode, 1) << c.why;
        EXPECT_TRUE(result.stdErr.contains("yvo-export: Cannot write " + c.pdf + ": " + c.reason))
            << c.why << ": " << result.stdErr.toStdString();
        EXPECT_EQ(fixture.digest(), before) << c.why;
        // The symbolic link itself must not be replaced by a regular file.
        EXPECT_TRUE(QFileInfo(folder + "/link.pdf").isSymLink()) << c.why;
        // No attempt to write may create either working file of the database.
        EXPECT_FALSE(QFile::exists(db + "-wal")) << c.why;
        EXPECT_FALSE(QFile::exists(db + "-journal")) << c.why;
    }
}

TEST(Export, WritesIntoStandardOutput) {
    yvo::test::BillingFixture fixture(kFixture);
    // /dev/stdout as the PDF name sends the document into the pipe that exportReport reads as
    // stdOut.
    const Result result = exportReport(march(fixture, "summary", "/dev/stdout"), QString());
    ASSERT_EQ(result.exitCode, 0) << result.stdErr.toStdString();
    // A PDF begins with the %PDF- header and ends with %%EOF, possibly followed by a line end,
    // hence trimmed().
    EXPECT_TRUE(result.stdOut.startsWith("%PDF-"));
    EXPECT_TRUE(result.stdOut.trimmed().endsWith("%%EOF"));
}

namespace {

// Returns pdfinfo's 'Pages: N' line with its blanks reduced, or an empty string when pdfinfo
// prints none, so two counts can be compared as text.
QString pdfPageCount(const QString& pdf) {
    QProcess pdfinfo;
    pdfinfo.start("pdfinfo", {pdf});
    pdfinfo.waitForFinished();
    const QString info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
    const auto at = info.indexOf("Pages:");
    return at < 0 ? QString() : info.mid(at).section('\n', 0, 0).simplified();
}

// The whole file, or an empty array when it cannot be opened.
QByteArray contents(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The check that a saved report keeps the pages: saved as .yvr, opened again and written as PDF, each
// report gives the text and the page count of the PDF written directly.
TEST(Export, ASavedReportOpenedAgainGivesThePdfWrittenDirectly) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString folder = fixture.folder();
    struct Case {
        const char* report;
        const char* name;
        const char* caption;
    };
    // Open Invoices takes no dates, so its saved name carries none and its caption is empty.
    const Case cases[] = {
        {"detailed", "Detailed Report 3/1/2024 to 3/31/2024", "Paid date between 3/1/2024 to 3/31/2024"},
        {"summary", "Summary Report 3/1/2024 to 3/31/2024", "Paid date between 3/1/2024 to 3/31/2024"},
        {"open-invoices", "Open Invoices", ""},
    };
    for (const Case& c : cases) {
        const QString report = c.report;
        const Result direct =
            exportReport(march(fixture, report, folder + "/direct.pdf"), folder + "/direct.pdf");
        ASSERT_EQ(direct.exitCode, 0) << c.report << direct.stdErr.toStdString();
        // An empty text would let the comparisons below pass between two empty strings.
        ASSERT_FALSE(direct.pdfText.isEmpty()) << c.report;

        // Both files from one run, then the saved report alone written as PDF.
        const QString yvr = folder + "/" + report + ".yvr";
        const Result both = exportReport(
            march(fixture, report, folder + "/both.pdf") + QStringList{"--yvr", yvr}, folder + "/both.pdf");
        ASSERT_EQ(both.exitCode, 0) << c.report << both.stdErr.toStdString();
        EXPECT_EQ(both.pdfText, direct.pdfText) << c.report;
        // Only the saved report is given, with no billing file, and it must yield the same text
        // and page count.
        const Result again =
            exportReport({"--open", yvr, "--pdf", folder + "/again.pdf"}, folder + "/again.pdf");
        ASSERT_EQ(again.exitCode, 0) << c.report << again.stdErr.toStdString();
        EXPECT_EQ(again.pdfText, direct.pdfText) << c.report;
        EXPECT_EQ(pdfPageCount(folder + "/again.pdf"), pdfPageCount(folder + "/direct.pdf")) << c.report;
        // Two empty counts would compare equal, and this check rules that out.
        EXPECT_FALSE(pdfPageCount(folder + "/again.pdf").isEmpty());

        const yvo::report::SavedReport saved = yvo::report::readSavedReport(yvr);
        EXPECT_EQ(saved.info.name, c.name);
        EXPECT_EQ(saved.info.caption, c.caption);
        // The billing file is stored in absolute form.
        EXPECT_EQ(saved.info.billingFile, QFileInfo(fixture.file()).absoluteFilePath());
        // made is the time of saving, checked to be within ten minutes of now.
        EXPECT_LT(qAbs(saved.info.made.secsTo(QDateTime::currentDateTime())), 600);

        // --yvr alone, and a saved report written again from --open, are the same file.
        const Result alone = exportReport({"--db", fixture.file(), "--report", report, "--from", "2024-03-01",
                                           "--to", "2024-03-31", "--yvr", folder + "/alone.yvr"},
                                          QString());
        ASSERT_EQ(alone.exitCode, 0) << alone.stdErr.toStdString();
        // It must have the same number of pages as the saved report written beside a PDF.
        EXPECT_EQ(yvo::report::readSavedReport(folder + "/alone.yvr").pages.size(), saved.pages.size());
        const Result copy = exportReport({"--open", yvr, "--yvr", folder + "/copy.yvr"}, QString());
        ASSERT_EQ(copy.exitCode, 0) << copy.stdErr.toStdString();
        EXPECT_EQ(contents(folder + "/copy.yvr"), contents(yvr));
    }
}

TEST(Export, ASavedReportThatCannotBeReadOrWrittenIsOneLine) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString folder = fixture.folder();
    const QString db = fixture.file();
    const QString yvr = folder + "/q1.yvr";
    ASSERT_EQ(
        exportReport(march(fixture, "detailed", folder + "/q1.pdf") + QStringList{"--yvr", yvr}, {}).exitCode,
        0);
    QFile cut(folder + "/cut.yvr");
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The saved report minus its last seven bytes, for the damaged-file case.
    cut.write(contents(yvr).chopped(7));
    cut.close();
    // The database's bytes, compared after every case.
    const QByteArray billing = contents(db);
    const QString pdf = folder + "/out.pdf";
    struct Case {
        const char* why;
        QStringList arguments;
        int exitCode;
        QString message;
    };
    // Argument mistakes exit with 2. A file that is not a saved report, is damaged, is missing, or
    // is the billing file as a target exits with 1.
    const Case cases[] = {
        {"--open with --db", {"--open", yvr, "--db", db, "--pdf", pdf}, 2, "--db cannot go with --open"},
        {"--open with --csv", {"--open", yvr, "--csv", folder + "/x.csv"}, 2, "--csv cannot go with --open"},
        {"--open without output", {"--open", yvr}, 2, "--open wants --pdf OUT.pdf or --yvr OUT.yvr"},
        {"a PDF opened",
         {"--open", folder + "/q1.pdf", "--pdf", pdf},
         1,
         folder + "/q1.pdf is not a saved report"},
        {"the billing file opened", {"--open", db, "--pdf", pdf}, 1, db + " is not a saved report"},
        {"a cut file", {"--open", folder + "/cut.yvr", "--pdf", pdf}, 1, folder + "/cut.yvr is damaged"},
        {"a missing file",
         {"--open", folder + "/none.yvr", "--pdf", pdf},
         1,
         "Cannot open " + folder + "/none.yvr"},
        {"onto the billing file, with a PDF", march(fixture, "summary", pdf) + QStringList{"--yvr", db}, 1,
         "Cannot write " + db + ": it is the billing database"},
        {"onto the billing file from --open",
         {"--open", yvr, "--pdf", pdf, "--yvr", folder + "/./YVO.mdb"},
         1,
         "Cannot write " + folder + "/./YVO.mdb: it is the billing database"},
    };
    for (const Case& c : cases) {
        const Result result = exportReport(c.arguments, pdf);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.why;
        QString message = result.stdErr;
        message.remove(QRegularExpression("^QStandardPaths:[^\n]*\n", QRegularExpression::MultilineOption));
        // startsWith rather than contains: the message must open with the prefix followed by the
        // exact text, with paths as given.
        EXPECT_TRUE(message.startsWith("yvo-export: " + c.message)) << c.why << ": " << message.toStdString();
        EXPECT_EQ(message.count('\n'), 1) << c.why << ": " << message.toStdString();
        EXPECT_FALSE(QFile::exists(pdf)) << c.why;
        EXPECT_EQ(contents(db), billing) << c.why;
    }
}

// yvo-export stopped while it writes: the saved report's target is open while the PDF waits for a
// reader of its FIFO. A termination signal leaves no temporary file; kill -9 at most the temporary
// output beside its target (where the file system cannot write it unnamed), and never anything in
// the temporary folder, where a link to the billing file once stood.
TEST(Export, StoppedMidExportLeavesNothingBehind) {
    yvo::test::BillingFixture fixture(kFixture);
    const QString folder = fixture.folder();
    const QString fifo = folder + "/out.pdf";
    // A FIFO stands where the PDF goes. With no reader, writing the PDF blocks, which holds the
    // process mid-export while the saved report is open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // After each case, only these two may remain in the fixture folder.
    const QStringList expected{"YVO.mdb", "out.pdf"};
    struct Case {
        const char* why;
        int signalNumber;
    };
    const Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}, {"kill -9", SIGKILL}};
    for (const Case& c : cases) {
        QTemporaryDir temporary, runtime;
        ASSERT_TRUE(temporary.isValid() && runtime.isValid());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // TMPDIR and XDG_RUNTIME_DIR point into fresh folders for each case, so any temporary file
        // the program leaves there shows up below.
        environment.insert("TMPDIR", temporary.path());
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(YVO_BINARY_DIR "/bin/yvo-export"),
                      march(fixture, "detailed", fifo) + QStringList{"--yvr", folder + "/out.yvr"});
        ASSERT_TRUE(process.waitForStarted()) << c.why;
        // The saved report's target is open once the process holds a file of the folder.
        const QString descriptors = QStringLiteral("/proc/%1/fd").arg(process.processId());
        // Looks through /proc/PID/fd for an open file in the fixture folder other than the
        // database, taken as the saved report's target.
        const auto writing = [&] {
            for (const QFileInfo& fd : QDir(descriptors).entryInfoList(QDir::System | QDir::Files))
                if (fd.symLinkTarget().startsWith(folder + "/") && !fd.symLinkTarget().endsWith("/YVO.mdb"))
                    return true;
            return false;
        };
        // Polls for up to 300 × 100 ms, which is 30 seconds.
        for (int wait = 0; wait < 300 && !writing(); ++wait)
            QThread::msleep(100);
        ASSERT_TRUE(writing()) << c.why << ": the saved report was never begun";
        QThread::msleep(300); // into the PDF's wait for a reader
        ASSERT_EQ(::kill(pid_t(process.processId()), c.signalNumber), 0) << c.why;
        ASSERT_TRUE(process.waitForFinished(10000)) << c.why;
        // QProcess reports CrashExit for a process ended by a signal, so this confirms the signal
        // ended it rather than a normal exit.
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << c.why;

        const QStringList left =
            QDir(temporary.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
        // Nothing at all may remain in the temporary folder for any signal, kill -9 included.
        EXPECT_TRUE(left.isEmpty()) << c.why << ": " << left.join(' ').toStdString();
        QStringList beside =
            QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
        beside.sort();
        // After kill -9, a leftover whose name starts with 'out.yvr.' is allowed and filtered out;
        // every other name must still match expected.
        if (c.signalNumber == SIGKILL)
            beside = beside.filter(QRegularExpression("^(?!out\\.yvr\\.)"));
        EXPECT_EQ(beside, expected) << c.why;
        // This case's leftovers are removed so that the next case starts with only the database
        // and the FIFO.
        for (const QString& name : QDir(folder).entryList({"out.yvr*"}, QDir::Files | QDir::Hidden))
            QFile::remove(folder + "/" + name);
    }
}
