// The billing file and its writer are never harmed, and every command reads one consistent, checked
// snapshot: no side files of ours in any journal mode or folder, a live writer that is never failed,
// a report that agrees with its totals line, and one clear message for a file the reports cannot trust.
#include "data/BillingSource.h"
#include "data/OpenAccountDataModule.h"
#include "data/YVODataModule.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/NativeFile.h"
#include "platform/db/Query.h"
#include "tests/support/BillingFixture.h"
#include "tests/support/LiveWriter.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using yvo::db::DbError;
using yvo::db::FieldKind;
using yvo::db::Query;
using yvo::db::SnapshotScope;

namespace {

// Builds an SQL expression rather than a number: the day count from 1899-12-30 to the given date,
// taken as the difference of SQLite's julianday values, so each INSERT stores its date as a serial
// day number computed by SQLite itself.
QString serial(const char* when) {
    return QStringLiteral("(julianday('%1') - julianday('1899-12-30'))").arg(QLatin1String(when));
}

// One client, an income category 10 and an expense category 20, and three transactions on one
// date; paid income is 100 + 20 = 120 and paid expense is 30, and each %1 becomes the same
// serial() expression.
const QString kBooks = QStringLiteral(R"(
INSERT INTO CLIENTS VALUES (1, 'Ann', 'Lee', 'Acme', 0, 0, 0);
INSERT INTO INEXTB VALUES (10, 'Consulting', 'IN'), (20, 'Rent', 'EX');
INSERT INTO TRANS VALUES (1, 1, 10, %1, 100, 100), (2, 1, 20, %1, 30, 30), (3, 1, 10, %1, 50, 20);
)")
                           .arg(serial("2024-03-15"));

// One more paid consulting transaction, as the writer keeps booking them.
const char* const kNewIncome =
    "INSERT INTO TRANS (CLIENTID, ProductCode, DATE, [Total Amount Due], [Amount Paid]) "
    "VALUES (1, 10, 45366, 10, 10)";

// Hidden and system entries are listed too, so any side file left beside YVO.mdb shows up when a
// test compares the listing with YVO.mdb alone.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The query is closed before DATE1 and DATE2 get the first and last day of March 2024, the month
// of kBooks' transactions, so a query left open by an earlier run is read again with these values.
void prepare(Query& q) {
    q.close();
    q.parameterByName(QStringLiteral("DATE1")).setValue(QStringLiteral("3/1/2024"));
    q.parameterByName(QStringLiteral("DATE2")).setValue(QStringLiteral("3/31/2024"));
    q.open();
}

// The Summary report's income subtotal and the totals line's income, as one command reads them.
std::pair<double, double> summaryAndTotalsIncome(TdmYVO& yvo) {
    // One SnapshotScope spans both queries, so the Summary and the totals line are read from one
    // state of the file even while the writer commits between them.
    const SnapshotScope snapshot(*yvo.ADOC);
    prepare(*yvo.QSummary);
    // Adds the Paid of each Summary row whose TYPE is IN; on kBooks alone that comes to 120.
    double subtotal = 0;
    for (Query& q = *yvo.QSummary; !q.eof(); q.next())
        if (q.fieldByName(u"TYPE").asString() == QLatin1String("IN"))
            subtotal += q.fieldByName(u"Paid").asFloat();
    Query& totals = *yvo.QInExDetail;
    prepare(totals);
    // Keeps the TotalPaid of the last IN row seen, which is the income of the totals line.
    double income = 0;
    for (; !totals.eof(); totals.next())
        if (totals.fieldByName(u"TYPE").asString() == QLatin1String("IN"))
            income = totals.fieldByName(u"TotalPaid").asFloat();
    return {subtotal, income};
}

// --- A live writer --------------------------------------------------------------------------------

class UnderALiveWriter : public testing::TestWithParam<bool> {};

// Runs once with a rollback journal and once in WAL mode. While a LiveWriter keeps inserting
// kNewIncome, 40 commands each read a subtotal and a totals line that must match. The writer must
// then stop with 0, and the folder must hold YVO.mdb alone.
TEST_P(UnderALiveWriter, EveryReportAgreesWithItsTotalsLineAndTheWriterNeverFails) {
    const bool wal = GetParam();
    yvo::test::BillingFixture fixture(kBooks);
    if (wal)
        fixture.exec(QStringLiteral("PRAGMA journal_mode = WAL;"));
    TdmYVO yvo;
    // The module connects before the writer starts, so connecting happens on the books as
    // prepared.
    yvo.DataModuleCreate();
    yvo::test::LiveWriter writer(fixture.file(), wal, kNewIncome);
    // A short pause so the writer is already running when the first command reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    double firstIncome = 0;
    double lastIncome = 0;
    for (int run = 0; run < 40; ++run) {
        const auto [subtotal, income] = summaryAndTotalsIncome(yvo);
        // ASSERT stops at the first run whose figures differ, and the message names that run.
        ASSERT_EQ(subtotal, income) << "run " << run;
        (run == 0 ? firstIncome : lastIncome) = income;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // stop() must give 0, meaning the readers never made one of the writer's inserts fail.
    EXPECT_EQ(writer.stop(), 0);
    EXPECT_GT(lastIncome, firstIncome); // the commands read the writer's work as it went on
    yvo.DataModuleDestroy();
    // Checked after DataModuleDestroy: no journal, WAL or shared-memory file may be left behind by
    // the readers.
    EXPECT_EQ(filesIn(fixture.folder()), QStringList{QStringLiteral("YVO.mdb")});
}

// The name generator labels the two instances RollbackJournal and Wal instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(JournalModes, UnderALiveWriter, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Wal" : "RollbackJournal"; });

// --- No side files ----------------------------------------------------------------------------------

// Reads the file with both data modules, as start-up and the three commands do.
void readAsTheProgramDoes() {
    // Both modules are created and kept alive together, so their connections coexist as they do at
    // start-up.
    TdmYVO yvo;
    yvo.DataModuleCreate();
    TdmOpenAccount open;
    open.DataModuleCreate();
    // The figures are not used here; any failure to read them propagates as a DbError.
    summaryAndTotalsIncome(yvo);
    const SnapshotScope snapshot(*open.ADOC);
    open.QOpenAccount->open();
    // A row count other than 1 becomes a DbError, so the forked child in the read-only case
    // reports it through its exit status.
    if (open.QOpenAccount->recordCount() != 1)
        throw DbError(QStringLiteral("Open Invoices lists %1 rows").arg(open.QOpenAccount->recordCount()));
}

// Each case starts from a fresh fixture, and the folder must hold only YVO.mdb both before and
// after the reads.
TEST(NoSideFiles, NeitherInRollbackNorInWalModeNorInAReadOnlyFolder) {
    struct Case {
        const char* why;
        const char* mode;
        bool readOnlyFolder; // and read by another user than the file's owner
    };
    const Case cases[] = {
        {"a rollback-journal file", "DELETE", false},
        {"a WAL-mode file nobody has open", "WAL", false},
        {"a WAL-mode file in a folder the reader cannot write", "WAL", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        yvo::test::BillingFixture fixture(kBooks);
        fixture.exec(QStringLiteral("PRAGMA journal_mode = %1;").arg(QLatin1String(c.mode)));
        // Sets the baseline: changing the journal mode left no side file, so any file found later
        // came from the reads.
        ASSERT_EQ(filesIn(fixture.folder()), QStringList{QStringLiteral("YVO.mdb")});
        if (!c.readOnlyFolder) {
            EXPECT_NO_THROW(readAsTheProgramDoes());
        } else {
            // Another user who may read the folder and the file but write neither.
            const QString parent = QFileInfo(fixture.folder()).path();
            // The parent folder is made traversable by others, so the other user can reach the
            // fixture folder.
            QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther);
            // The fixture folder loses every write bit, owner's included, so no reader can create
            // a journal, -wal or -shm file in it.
            QFile::setPermissions(fixture.folder(),
                                  QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
            // The file itself becomes read-only for its owner and for others.
            QFile::setPermissions(fixture.file(), QFile::ReadOwner | QFile::ReadOther);
            // The read runs in a forked child, so the identity switch leaves the test process
            // unchanged.
            const pid_t child = fork();
            if (child == 0) {
                // As root, the child sets its group before its user, because after setuid it could
                // no longer change its group; exit status 2 marks a failed switch. A non-root
                // process reads as itself, still under the reduced permissions.
                if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                    _exit(2);
                try {
                    readAsTheProgramDoes();
                } catch (const DbError& error) {
                    fprintf(stderr, "%s\n", error.what());
                    // Status 1 with the message on stderr marks a DbError from the read.
                    _exit(1);
                }
                // _exit ends the child without running atexit handlers and without returning into
                // the test framework's copy of this test.
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            // Passes only for a normal exit with status 0.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user could not read it";
            // Restores the owner's write bit on the folder, without which files in it could not be
            // removed.
            QFile::setPermissions(fixture.folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Applies to all three cases, the forked one included.
        EXPECT_EQ(filesIn(fixture.folder()), QStringList{QStringLiteral("YVO.mdb")});
    }
}

// --- Files the reports cannot trust ----------------------------------------------------------------

struct FileCase {
    // Also becomes the instance's test name through the generator.
    const char* name;
    QString sql;         // run on the fixture after the books
    const char* message; // the one error, or "" when the file is accepted
};

class CheckedFile : public testing::TestWithParam<FileCase> {};

// After the case's SQL runs on the books, creating the Open Account module and opening its query
// must either throw exactly the case's message or succeed. A DbError from either call is caught;
// any other exception type fails the test.
TEST_P(CheckedFile, GivesOneClearMessageOrReadsCorrectly) {
    const FileCase& c = GetParam();
    yvo::test::BillingFixture fixture(kBooks);
    fixture.exec(c.sql);
    TdmOpenAccount open;
    QString error;
    try {
        open.DataModuleCreate();
        open.QOpenAccount->open();
    } catch (const DbError& e) {
        error = e.message();
    }
    // An empty string means the file was accepted; comparing std::strings gives readable output on
    // mismatch.
    EXPECT_EQ(error.toStdString(), c.message);
    // An accepted file must still give exactly one open-account row, whose date is kBooks'
    // 2024-03-15.
    if (error.isEmpty()) {
        // The date column reads as dates, whatever its declared type.
        ASSERT_EQ(open.QOpenAccount->recordCount(), 1);
        EXPECT_EQ(open.QOpenAccount->fieldByName(u"date").kind(), FieldKind::DateTime);
        EXPECT_EQ(open.QOpenAccount->fieldByName(u"date").asDateTime().date(), QDate(2024, 3, 15));
    }
}

// TRANS again with DATE of another declared type and the books' rows.
QString transWithDateDeclared(const char* type) {
    // SQLite cannot change a column's declared type in place, so TRANS is renamed, created again
    // with the new DATE type, and filled with SELECT *, which copies by column position and so
    // relies on the same column order. The old table is then dropped.
    return QStringLiteral(
               "ALTER TABLE TRANS RENAME TO OLD;"
               "CREATE TABLE TRANS (TransID INTEGER PRIMARY KEY, CLIENTID INTEGER, ProductCode INTEGER,"
               " DATE %1, [Total Amount Due] REAL, [Amount Paid] REAL);"
               "INSERT INTO TRANS SELECT * FROM OLD; DROP TABLE OLD;")
        .arg(QLatin1String(type));
}

// ClientIdTwice leaves CLIENTS as ids 1, 2, 1, 2, and the first repeat, row 3, is the one
// reported, not row 4. Two 1e308 amounts sum beyond the double maximum of about 1.8e308. Amounts
// of 1e308 and -1e308 are refused although their total is 0. SQLite reads -9e999 as negative
// infinity. Names in another letter case, and DATE declared with any of the five types, are
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Billing, CheckedFile,
    testing::Values(
        FileCase{"NoCategoryTable", QStringLiteral("DROP TABLE INEXTB;"), "YVO.mdb has no table INEXTB"},
        FileCase{"NoAmountPaidColumn",
                 QStringLiteral("ALTER TABLE TRANS RENAME COLUMN [Amount Paid] TO Paid;"),
                 "YVO.mdb: table TRANS has no column Amount Paid"},
        FileCase{
            "IsoTextDate", QStringLiteral("INSERT INTO TRANS VALUES (7, 1, 10, '2024-03-01', 5, 5);"),
            "YVO.mdb: TRANS.DATE must hold dates, but the row with TransID 7 holds the text '2024-03-01'"},
        FileCase{"DateBeyondTheYear9999", QStringLiteral("INSERT INTO TRANS VALUES (8, 1, 10, 1e10, 5, 5);"),
                 "YVO.mdb: TRANS.DATE must hold dates, but the row with TransID 8 holds 10000000000"},
        FileCase{
            "TextAmount", QStringLiteral("INSERT INTO TRANS VALUES (9, 1, 10, 45366, 'ten', 5);"),
            "YVO.mdb: TRANS.Total Amount Due must hold amounts, but the row with TransID 9 holds the text "
            "'ten'"},
        FileCase{"InfiniteAmount", QStringLiteral("INSERT INTO TRANS VALUES (4, 1, 10, 45366, 5, -9e999);"),
                 "YVO.mdb: TRANS.Amount Paid must hold amounts, but the row with TransID 4 holds -Infinity"},
        FileCase{"BinaryAmount", QStringLiteral("INSERT INTO TRANS VALUES (5, 1, 10, 45366, x'00ff', 5);"),
                 "YVO.mdb: TRANS.Total Amount Due must hold amounts, but the row with TransID 5 holds binary "
                 "data"},
        FileCase{"TransactionOfADeletedClient",
                 QStringLiteral("INSERT INTO TRANS VALUES (6, 2, 10, 45366, 5, 5);"),
                 "YVO.mdb: TRANS.CLIENTID must name a client of CLIENTS, but the row with TransID 6 holds 2"},
        FileCase{"TransactionOfAClientBelowEveryNumber",
                 QStringLiteral("INSERT INTO TRANS VALUES (6, -1, 10, 45366, 5, 5);"),
                 "YVO.mdb: TRANS.CLIENTID must name a client of CLIENTS, but the row with TransID 6 holds -1"},
        FileCase{"ClientNumbersFarApart",
                 QStringLiteral("INSERT INTO CLIENTS VALUES (1000000000000, 'Bo', 'Ek', 'B', 0, 0, 0);"
                                "INSERT INTO TRANS VALUES (6, 1000000000000, 10, 45366, 5, 5);"),
                 ""},
        FileCase{"TransactionBetweenClientNumbersFarApart",
                 QStringLiteral("INSERT INTO CLIENTS VALUES (1000000000000, 'Bo', 'Ek', 'B', 0, 0, 0);"
                                "INSERT INTO TRANS VALUES (6, 999, 10, 45366, 5, 5);"),
                 "YVO.mdb: TRANS.CLIENTID must name a client of CLIENTS, but the row with TransID 6 holds 999"},
        FileCase{"TransactionOfNoClient",
                 QStringLiteral("INSERT INTO TRANS VALUES (6, NULL, 10, 45366, 5, 5);"),
                 "YVO.mdb: TRANS.CLIENTID must name a client of CLIENTS, but the row with TransID 6 holds no "
                 "value"},
        FileCase{"ClientIdTwice",
                 QStringLiteral("CREATE TABLE c2 AS SELECT * FROM CLIENTS; DROP TABLE CLIENTS;"
                                "ALTER TABLE c2 RENAME TO CLIENTS;"
                                "INSERT INTO CLIENTS VALUES (2, 'Bo', 'Ek', 'B', 0, 0, 0),"
                                " (1, 'Al', 'Ma', 'C', 0, 0, 0), (2, 'Cy', 'Ro', 'D', 0, 0, 0);"),
                 "YVO.mdb: CLIENTS.ClientID must not repeat, but row 3 holds 1 as an earlier row does"},
        FileCase{"ProductCodeTwice",
                 QStringLiteral("CREATE TABLE i2 AS SELECT * FROM INEXTB; DROP TABLE INEXTB;"
                                "ALTER TABLE i2 RENAME TO INEXTB;"
                                "INSERT INTO INEXTB VALUES (20, 'Rent again', 'EX');"),
                 "YVO.mdb: INEXTB.ProductCode must not repeat, but row 3 holds 20 as an earlier row does"},
        FileCase{"AmountsWhoseSumOverflows",
                 QStringLiteral(
                     "INSERT INTO TRANS VALUES (6, 1, 10, 45366, 1e308, 5), (7, 1, 10, 45366, 1e308, 5);"),
                 "YVO.mdb: the amounts of TRANS.Total Amount Due add up to more than a report can show"},
        FileCase{"AmountsWhoseSignedSumCancels",
                 QStringLiteral(
                     "INSERT INTO TRANS VALUES (6, 1, 10, 45366, 5, 1e308), (7, 1, 10, 45366, 5, -1e308);"),
                 "YVO.mdb: the amounts of TRANS.Amount Paid add up to more than a report can show"},
        FileCase{"WholeAmountsBeyondSqlSums",
                 QStringLiteral("INSERT INTO TRANS VALUES (6, 1, 10, 45366, 9223372036854775807, 5),"
                                " (7, 1, 10, 45366, -9223372036854775808, 5);"),
                 "YVO.mdb: the amounts of TRANS.Total Amount Due add up to more than a report can show"},
        FileCase{"NamesInOtherLetterCase",
                 QStringLiteral("ALTER TABLE INEXTB RENAME TO x; ALTER TABLE x RENAME TO inextb;"
                                "ALTER TABLE TRANS RENAME COLUMN DATE TO Date;"),
                 ""},
        FileCase{"DateDeclaredDatetime", transWithDateDeclared("DATETIME"), ""},
        FileCase{"DateDeclaredDate", transWithDateDeclared("DATE"), ""},
        FileCase{"DateDeclaredTimestamp", transWithDateDeclared("TIMESTAMP"), ""},
        FileCase{"DateDeclaredReal", transWithDateDeclared("REAL"), ""},
        FileCase{"DateDeclaredNumeric", transWithDateDeclared("NUMERIC"), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The rows are checked beside the first queries. The category list, which shows names only, opens
// without waiting for them; every query of a report gives the check's message, and a query that
// would run for ever stops at it.
TEST(RowsCheckedBeside, TheCategoryListOpensAndEveryReportQueryGivesTheCheckMessage) {
    // Transaction 6 belongs to client 2, whom CLIENTS lacks, so the row check fails with the
    // message below.
    yvo::test::BillingFixture fixture(kBooks);
    fixture.exec(QStringLiteral("INSERT INTO TRANS VALUES (6, 2, 10, 45366, 5, 5);"));
    TdmYVO yvo;
    yvo.DataModuleCreate();
    {
        // The category list reads only INEXTB, so it opens in its own scope and gives both
        // categories despite the bad row.
        const SnapshotScope snapshot(*yvo.ADOC);
        yvo.QCatagory->parameterByName(QStringLiteral("TYPE1")).setValue(QStringLiteral("IN"));
        yvo.QCatagory->parameterByName(QStringLiteral("TYPE2")).setValue(QStringLiteral("EX"));
        ASSERT_NO_THROW(yvo.QCatagory->open());
        EXPECT_EQ(yvo.QCatagory->recordCount(), 2);
    }
    // The recursive CTE never ends by itself, so this query can only stop through the check's
    // error.
    Query endless(QStringLiteral("QEndless"), *yvo.ADOC);
    endless.sql().assign(QStringList{QStringLiteral(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n")});
    const std::string message =
        "YVO.mdb: TRANS.CLIENTID must name a client of CLIENTS, but the row with TransID 6 holds 2";
    // Each query gets its own snapshot scope; reaching ADD_FAILURE means it opened without the
    // error.
    for (Query* query : {yvo.QDetailReport, yvo.QSummary, yvo.QInExDetail, &endless}) {
        SCOPED_TRACE(query->objectName().toStdString());
        const SnapshotScope snapshot(*yvo.ADOC);
        try {
            // The report queries get DATE1 and DATE2 through prepare; QEndless takes no parameters
            // and is opened directly.
            if (query == &endless)
                query->open();
            else
                prepare(*query);
            ADD_FAILURE() << "opened";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message().toStdString(), message);
        }
        // After the error the query must not be left active.
        EXPECT_FALSE(query->active());
    }
}

// Cutting one byte leaves the file shorter than its header's page count claims. For example, a
// file of 5 pages of 4096 bytes (20480 bytes) becomes 20479 bytes, and the expected message gives
// 20479 and 20480 / 4096 = 5.
TEST(DamagedFile, OneByteShortOfItsHeaderLengthIsRefused) {
    yvo::test::BillingFixture fixture(kBooks);
    QFile file(fixture.file());
    const qint64 size = file.size();
    ASSERT_TRUE(file.resize(size - 1));
    TdmYVO yvo;
    try {
        yvo.DataModuleCreate();
        FAIL() << "a damaged file was read";
    } catch (const DbError& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("YVO.mdb is damaged: it is %1 bytes long, but its header says "
                                 "%2 pages of 4096 bytes")
                      .arg(size - 1)
                      .arg(size / 4096));
    }
}

TEST(LockedFile, EveryReadOfOneSpanSharesOneWaitAndSaysTheFileIsInUse) {
    yvo::test::BillingFixture fixture(kBooks);
    // The pipe lets the parent wait until the child really holds the lock.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) { // the writer, in the middle of a long transaction
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(fixture.file()).constData(), &db);
        // The exclusive transaction is never ended, so the lock holds until the child is killed;
        // pause() blocks until then.
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    char x = 0;
    // Blocks until the child's byte arrives.
    ASSERT_EQ(read(ready[0], &x, 1), 1);
    QStringList errors;
    {
        // Within this 300 ms budget all three module creations share one wait: the first read
        // spends it and the next two fail without waiting again.
        const yvo::db::LockWaitBudget startUp(std::chrono::milliseconds(300));
        for (int module = 0; module < 3; ++module) {
            TdmYVO yvo;
            try {
                yvo.DataModuleCreate();
            } catch (const DbError& error) {
                errors.append(error.message());
            }
        }
        // Also shows that the budget counts down across modules rather than per module.
        EXPECT_EQ(yvo::db::lockWait(), std::chrono::milliseconds(0)); // spent by the first read
    }
    // Once the budget's scope ends, the wait is back to 5000 ms.
    EXPECT_EQ(yvo::db::lockWait(), std::chrono::milliseconds(5000));
    // Killing the holder ends its process and with it the exclusive lock; waitpid reaps the child.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    // All three creations must fail with the same in-use message.
    EXPECT_EQ(errors,
              QStringList(3, QStringLiteral("YVO.mdb is in use by the program that writes it and could not "
                                            "be read; try again in a moment")));
}

TEST(FolderInsteadOfFile, SaysItIsAFolder) {
    yvo::test::BillingFixture fixture(kBooks);
    // A folder whose name begins like the billing file, created inside the fixture folder.
    const QString folder = fixture.folder() + QStringLiteral("/YVO.mdb.d");
    QDir().mkpath(folder);
    yvo::db::Connection connection;
    connection.setSourceSetup(yvo::data::prepareBillingSource);
    connection.setConnectionString(QStringLiteral("Data Source=") + folder);
    try {
        // Connecting must throw a message naming the folder rather than open it.
        connection.setConnected(true);
        FAIL() << "a folder was opened";
    } catch (const DbError& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("'%1' is a folder, not a billing database file").arg(folder));
    }
}

} // namespace
