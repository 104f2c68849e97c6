// Inputs from outside run through yvo-export as a user runs it: hostile saved reports, billing files
// that contradict themselves and full disks each end in one line naming the fault, exit code 1, no
// output file, and a peak memory (measured by GNU time) far below 512 MB.
#include "tests/support/BillingFixture.h"
#include "tests/support/FullDisk.h"
#include "tests/support/HostileSavedReports.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kBooks =
    QStringLiteral("INSERT INTO INEXTB VALUES (1, 'Consulting', 'IN'), (2, 'Rent', 'EX');"
                   "INSERT INTO CLIENTS VALUES (1, 'Anna', 'Smith', '\u00A2st Avenue Books', 1, 0, 0),"
                   "                           (2, 'Ben', 'Jones', 'Benjamin', 1, 0, 0);"
                   "INSERT INTO TRANS VALUES (1, 1, 1, 45352, 1500, 1000), (2, 2, 2, 45366, 300, 300),"
                   "                         (3, 2, 1, 45382, 80, 20);");

// GNU time's %M gives the peak resident size in kilobytes, so 512 * 1024 = 524288 KB is the 512 MB
// ceiling every run must stay under.
constexpr qint64 kMemoryLimitKb = 512 * 1024;

// The -1 defaults survive a run that times out or leaves no readable peak file, so such a run
// fails the exit-code and memory checks instead of passing them.
struct Outcome {
    int exitCode = -1;
    QString message; // standard error without Qt's own warnings
    qint64 peakKb = -1;
};

// Runs yvo-export under /usr/bin/time, which writes the peak memory into a file of its own
// temporary folder; a non-empty temporaryFolder becomes the child's TMPDIR.
Outcome exportReport(const QStringList& arguments, const QString& temporaryFolder = {}) {
    QTemporaryDir dir;
    const QString peak = dir.filePath("peak");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fixed locale keeps system error texts such as "No space left on device" in the English the
    // assertions compare against.
    environment.insert("LC_ALL", "en_US.UTF-8");
    if (!temporaryFolder.isEmpty())
        environment.insert("TMPDIR", temporaryFolder);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start("/usr/bin/time",
                  QStringList{"-f", "%M", "-o", peak, QStringLiteral(YVO_BINARY_DIR "/bin/yvo-export")} +
                      arguments);
    Outcome run;
    // After 120 seconds the run is given up and returned with its defaults, which fail every check
    // that expects exit code 1.
    if (!process.waitForFinished(120000))
        return run;
    // GNU time exits with the status of the command it ran, so this is yvo-export's own exit code.
    run.exitCode = process.exitCode();
    run.message = QString::fromUtf8(process.readAllStandardError());
    // Drops each whole line starting "QStandardPaths:" so Qt's warnings cannot break saidOnly's
    // exact comparison; MultilineOption lets ^ match at every line start.
    run.message.remove(QRegularExpression("^QStandardPaths:[^\n]*\n", QRegularExpression::MultilineOption));
    QFile file(peak);
    if (file.open(QIODevice::ReadOnly))
        run.peakKb = file.readAll().trimmed().split('\n').last().toLongLong();
    return run;
}

// Whether the run said text, and only that, on one line (the program's error box ends a sentence
// with a full stop, which yvo-export keeps).
testing::AssertionResult saidOnly(const Outcome& run, const QString& text) {
    // For text "a is damaged" this accepts "yvo-export: a is damaged\n" or the same with a full
    // stop before the newline; any second line fails.
    if (run.message == "yvo-export: " + text + "\n" || run.message == "yvo-export: " + text + ".\n")
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "it said: " << run.message.toStdString();
}

QStringList march(const QString& db, const QString& report) {
    return {"--db", db, "--report", report, "--from", "2024-03-01", "--to", "2024-03-31"};
}

// An unreadable file gives an empty array rather than failing here.
QByteArray contents(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT_TRUE returns only from this helper, not from the test that called it.
void writeFile(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(HostileInput, ASavedReportDamagedInAnyKnownWayIsRefusedInLittleMemory) {
    yvo::test::BillingFixture fixture(kBooks);
    const QString good = fixture.folder() + "/good.yvr";
    // Hostile cases are derived from the bytes of a saved report the program itself just wrote, so
    // each case differs from a valid file only by its damage.
    const Outcome made = exportReport(march(fixture.file(), "detailed") + QStringList{"--yvr", good});
    ASSERT_EQ(made.exitCode, 0) << made.message.toStdString();
    const QString pdf = fixture.folder() + "/out.pdf";
    for (const auto& c : yvo::test::hostileSavedReports(contents(good))) {
        const QString file = fixture.folder() + "/hostile.yvr";
        writeFile(file, c.bytes);
        const Outcome run = exportReport({"--open", file, "--pdf", pdf});
        EXPECT_EQ(run.exitCode, 1) << c.why;
        EXPECT_TRUE(saidOnly(run, file + " is damaged")) << c.why;
        // A positive peak proves GNU time measured the run, so the limit below is not passed by a
        // missing figure.
        EXPECT_GT(run.peakKb, 0) << c.why;
        EXPECT_LT(run.peakKb, kMemoryLimitKb) << c.why;
        // Every case writes to the same PDF path, so any case that left a file fails here.
        EXPECT_FALSE(QFile::exists(pdf)) << c.why;
    }
}

TEST(HostileInput, ABillingFileThatContradictsItselfIsRefusedByName) {
    struct Case {
        const char* why;
        QString sql;
        QString message;
    };
    // The "twice" cases rebuild the table with CREATE TABLE ... AS SELECT, which in SQLite copies
    // rows but no key or unique constraint, so the repeated value can be inserted as row 3; two
    // paid amounts of 1e308 overflow a double when summed.
    const Case cases[] = {
        {"a transaction of a deleted client", "INSERT INTO TRANS VALUES (4, 7, 1, 45360, 50, 50);",
         "TRANS.CLIENTID must name a client of CLIENTS, but the row with TransID 4 holds 7"},
        {"a transaction of no client", "INSERT INTO TRANS VALUES (4, NULL, 1, 45360, 50, 50);",
         "TRANS.CLIENTID must name a client of CLIENTS, but the row with TransID 4 holds no value"},
        {"a ClientID twice",
         "CREATE TABLE c AS SELECT * FROM CLIENTS; DROP TABLE CLIENTS; ALTER TABLE c RENAME TO CLIENTS;"
         "INSERT INTO CLIENTS VALUES (2, 'Cy', 'Ro', 'Other', 0, 0, 0);",
         "CLIENTS.ClientID must not repeat, but row 3 holds 2 as an earlier row does"},
        {"a product code twice",
         "CREATE TABLE i AS SELECT * FROM INEXTB; DROP TABLE INEXTB; ALTER TABLE i RENAME TO INEXTB;"
         "INSERT INTO INEXTB VALUES (1, 'Consulting again', 'IN');",
         "INEXTB.ProductCode must not repeat, but row 3 holds 1 as an earlier row does"},
        {"paid amounts of 1e308",
         "INSERT INTO TRANS VALUES (4, 1, 1, 45360, 5, 1e308), (5, 1, 2, 45361, 5, 1e308);",
         "the amounts of TRANS.Amount Paid add up to more than a report can show"},
    };
    // Each case runs under all three reports, 15 runs, each on a fresh fixture so one case's rows
    // never reach another.
    for (const char* report : {"detailed", "summary", "open-invoices"}) {
        for (const Case& c : cases) {
            yvo::test::BillingFixture fixture(kBooks);
            fixture.exec(c.sql);
            const QString out = fixture.folder() + "/out";
            const Outcome run = exportReport(march(fixture.file(), report) +
                                             QStringList{"--pdf", out + ".pdf", "--xlsx", out + ".xlsx"});
            EXPECT_EQ(run.exitCode, 1) << report << ": " << c.why;
            EXPECT_TRUE(saidOnly(run, "YVO.mdb: " + c.message)) << report << ": " << c.why;
            EXPECT_LT(run.peakKb, kMemoryLimitKb) << c.why;
            // Neither output may exist, not even the one named first.
            EXPECT_FALSE(QFile::exists(out + ".pdf")) << report << ": " << c.why;
            EXPECT_FALSE(QFile::exists(out + ".xlsx")) << report << ": " << c.why;
        }
    }
}

TEST(HostileInput, AFullDiskIsNamedByEveryWriter) {
    yvo::test::BillingFixture fixture(kBooks);
    const QString yvr = fixture.folder() + "/q1.yvr";
    // The saved report is made before any disk is full, for the --open run below.
    ASSERT_EQ(exportReport(march(fixture.file(), "summary") + QStringList{"--yvr", yvr}).exitCode, 0);
    yvo::test::FullDisk disk;
    // Every write to /dev/full fails with "No space left on device", so these checks run even
    // where no full disk can be mounted.
    QStringList targets{"/dev/full"};
    if (disk.ready())
        targets << disk.filePath("out");
    for (const QString& target : targets) {
        for (const char* option : {"--pdf", "--csv", "--xlsx", "--yvr"}) {
            const Outcome run = exportReport(march(fixture.file(), "detailed") + QStringList{option, target});
            EXPECT_EQ(run.exitCode, 1) << option << " " << target.toStdString();
            EXPECT_TRUE(saidOnly(run, "Cannot write " + target + ": No space left on device"))
                << option << " " << target.toStdString();
        }
        const Outcome opened = exportReport({"--open", yvr, "--pdf", target});
        EXPECT_TRUE(saidOnly(opened, "Cannot write " + target + ": No space left on device"))
            << target.toStdString();
    }
    // The skip comes only after the /dev/full runs, so those still count.
    if (!disk.ready())
        GTEST_SKIP() << "no right to mount a full disk: /dev/full only";
    // Only the filler file remains, so no failed writer left a partial file on the full disk.
    EXPECT_EQ(QDir(disk.filePath(".")).entryList(QDir::Files | QDir::Hidden), QStringList{"fill"});

    // The workbook is made in the temporary folder first: a full one is named there too.
    const QString xlsx = fixture.folder() + "/out.xlsx";
    // The target folder has room; only TMPDIR is full, so the failure must come from the
    // workbook's temporary copy, and just the fault text is checked.
    const Outcome run =
        exportReport(march(fixture.file(), "detailed") + QStringList{"--xlsx", xlsx}, disk.filePath("."));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.message.contains("No space left on device")) << run.message.toStdString();
    EXPECT_FALSE(QFile::exists(xlsx));
}
