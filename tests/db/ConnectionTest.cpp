/*
 * Exercises Connection both as a parser of settings strings and as a reader of the billing file.
 * settingValue and quoteValue are checked against quoting rules and round trips. Connect failures
 * must name the file, and file kinds are told apart by their first bytes. Connections given the
 * same setup share one snapshot of a file the fixture keeps writing to through exec. SnapshotScope
 * puts report indexes in force only while a command lasts, leaving results, the snapshot as read,
 * and the file's bytes unchanged.
 */
#include "platform/db/Connection.h"

#include "data/BillingSource.h"
#include "platform/db/DbError.h"
#include "platform/db/Source.h"
#include "tests/support/BillingFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <string>

using yvo::db::Connection;
using yvo::db::DbError;

namespace {

// One settings-string case: why explains it in failure output, and expected is the value
// settingValue should give for name.
struct SettingCase {
    const char* why;
    const char* connectionString;
    const char* name;
    const char* expected;
};

class SettingValue : public testing::TestWithParam<SettingCase> {};

TEST_P(SettingValue, ReadsBySettingRules) {
    const SettingCase& c = GetParam();
    EXPECT_EQ(Connection::settingValue(QString::fromUtf8(c.connectionString), QString::fromUtf8(c.name)),
              QString::fromUtf8(c.expected))
        << c.why;
}

// In "Data Source=\"/a\"\"b/YVO.mdb\"" a doubled quote inside quotes stands for one, giving
// /a"b/YVO.mdb. Only the first '=' splits name from value, and names match in any letter case. An
// absent setting and an empty quoted value both give "".
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingValue,
    testing::Values(SettingCase{"plain value between neighbours",
                                "User ID=Admin;Data Source=/srv/r/YVO.mdb;Mode=Share Deny None",
                                "Data Source", "/srv/r/YVO.mdb"},
                    SettingCase{"names ignore case", "data source=/x/YVO.mdb", "Data Source", "/x/YVO.mdb"},
                    SettingCase{"double-quoted value keeps its semicolon",
                                "Data Source=\"/a;b/YVO.mdb\";Mode=1", "Data Source", "/a;b/YVO.mdb"},
                    SettingCase{"doubled quote inside quotes", "Data Source=\"/a\"\"b/YVO.mdb\"",
                                "Data Source", "/a\"b/YVO.mdb"},
                    SettingCase{"single quotes", "Data Source='/a;b/YVO.mdb'", "Data Source", "/a;b/YVO.mdb"},
                    SettingCase{"empty quoted value", "Extended Properties=\"\";Data Source=/x",
                                "Extended Properties", ""},
                    SettingCase{"absent setting", "Provider=Microsoft.Jet.OLEDB.4.0", "Data Source", ""},
                    SettingCase{"value with equals sign", "Data Source=/a=b/YVO.mdb", "Data Source",
                                "/a=b/YVO.mdb"}));

// quoteValue must produce text that settingValue reads back unchanged, even with semicolons,
// either quote kind, and leading or trailing whitespace. The trailing ";Mode=x" makes the value
// end where its quoting says, not at the end of the string.
TEST(QuoteValue, RoundTripsEveryAwkwardFolder) {
    for (const QString& value :
         {QStringLiteral("/plain/YVO.mdb"), QStringLiteral("/semi;colon/YVO.mdb"),
          QStringLiteral("\"quoted/YVO.mdb"), QStringLiteral("'single/YVO.mdb"),
          QStringLiteral("/both\";'/YVO.mdb"), QStringLiteral(" /lead/YVO.mdb"),
          QStringLiteral("\t/tab/YVO.mdb"), QStringLiteral("/YVO.mdb\n"), QStringLiteral("\t\0\0'")}) {
        const QString cs =
            QStringLiteral("Data Source=") + Connection::quoteValue(value) + QStringLiteral(";Mode=x");
        EXPECT_EQ(Connection::settingValue(cs, QStringLiteral("Data Source")), value) << value.toStdString();
    }
    // A value needing no quoting is returned exactly as given.
    EXPECT_EQ(Connection::quoteValue(QStringLiteral("/plain/YVO.mdb")), QStringLiteral("/plain/YVO.mdb"));
}

// Connects with the billing setup and returns the DbError message, or "" if connecting succeeded;
// after a failure the connection must not report itself connected.
QString errorOf(const QString& file) {
    Connection connection;
    connection.setSourceSetup(yvo::data::prepareBillingSource);
    // The path is quoted so characters such as ';' in it cannot split the settings string.
    connection.setConnectionString(QStringLiteral("Data Source=") + Connection::quoteValue(file));
    try {
        connection.setConnected(true);
    } catch (const DbError& error) {
        EXPECT_FALSE(connection.connected());
        return error.message();
    }
    return {};
}

TEST(Connect, FailuresNameTheFile) {
    QTemporaryDir dir;
    const QString missing = dir.path() + QStringLiteral("/YVO.mdb");
    EXPECT_EQ(errorOf(missing),
              QStringLiteral("Could not find file '%1'.\nThe billing file is read from that "
                             "place: put it in %2, or a link to it named YVO.mdb.")
                  .arg(missing, dir.path()));

    const QString text = dir.path() + QStringLiteral("/notes.mdb");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some notes, not a database\n");
    file.close();
    // A text file and a zero-byte file are both refused with the same "not a billing database"
    // message.
    EXPECT_EQ(errorOf(text), QStringLiteral("%1 is not a billing database").arg(text));

    const QString empty = dir.path() + QStringLiteral("/empty.mdb");
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_EQ(errorOf(empty), QStringLiteral("%1 is not a billing database").arg(empty));

    // For a folder only the presence of its path in the message is checked.
    EXPECT_TRUE(errorOf(dir.path()).contains(dir.path()));

    const QString locked = dir.path() + QStringLiteral("/locked.mdb");
    QFile lockedFile(locked);
    ASSERT_TRUE(lockedFile.open(QIODevice::WriteOnly));
    lockedFile.write("SQLite format 3");
    lockedFile.close();
    // Empty permissions leave the file unreadable even though it starts like an SQLite header;
    // only that the message names the file is checked.
    lockedFile.setPermissions(QFileDevice::Permissions());
    const QString lockedError = errorOf(locked);
    EXPECT_TRUE(lockedError.contains(locked)) << lockedError.toStdString();
}

TEST(Connect, TellsFileKindsByTheirFirstBytes) {
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    };
    // Jet and ACE files carry their name text at byte 4, and both are classed as Jet; SQLite's
    // 16-byte header string, with its terminating NUL, starts at byte 0.
    QByteArray jet(64, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    QByteArray ace(64, '\0');
    ace.replace(4, 15, "Standard ACE DB");
    QByteArray sqlite(64, '\0');
    sqlite.replace(0, 16, QByteArray("SQLite format 3\0", 16));
    EXPECT_EQ(yvo::db::detectFileKind(write("a.mdb", jet)), yvo::db::FileKind::Jet);
    EXPECT_EQ(yvo::db::detectFileKind(write("b.accdb", ace)), yvo::db::FileKind::Jet);
    EXPECT_EQ(yvo::db::detectFileKind(write("c.mdb", sqlite)), yvo::db::FileKind::Sqlite);
    // Three bytes cannot hold either header, so the kind is Unknown.
    EXPECT_EQ(yvo::db::detectFileKind(write("d.mdb", QByteArray(3, 'x'))), yvo::db::FileKind::Unknown);
}

TEST(Connect, OpensReadOnlyAndDisconnects) {
    yvo::test::BillingFixture fixture(QStringLiteral("INSERT INTO INEXTB VALUES (1, 'Rent', 'EX');"));
    Connection connection;
    connection.setSourceSetup(yvo::data::prepareBillingSource);
    connection.setConnectionString(QStringLiteral("Data Source=") + fixture.file());
    connection.setConnected(true);
    EXPECT_TRUE(connection.connected());
    // The writer keeps writing while we are connected.
    EXPECT_NO_THROW(fixture.exec(QStringLiteral("INSERT INTO INEXTB VALUES (2, 'Fees', 'IN');")));
    connection.setConnected(false);
    EXPECT_FALSE(connection.connected());
}

// Declared here because single is defined further down but used in the snapshot test.
QString single(sqlite3* db, const char* sql);

// The data modules connect to one file with the same setup: it is read into one snapshot for all
// of them (a snapshot is as large as the file), which each reads again when the file changes, and
// which outlives the connection that read it. A setup of its own keeps a source of its own.
TEST(Connect, ConnectionsToOneFileShareItsSnapshot) {
    yvo::test::BillingFixture fixture(QStringLiteral("INSERT INTO INEXTB VALUES (1, 'Rent', 'EX');"));
    const QString settings = QStringLiteral("Data Source=") + fixture.file();
    auto first = std::make_unique<Connection>();
    Connection second;
    Connection own;
    for (Connection* connection : {first.get(), &second})
        connection->setSourceSetup(yvo::data::prepareBillingSource);
    // The lambda calls the same function but counts as a different setup, so own gets a source and
    // snapshot of its own.
    own.setSourceSetup([](yvo::db::Source& source) { yvo::data::prepareBillingSource(source); });
    for (Connection* connection : {first.get(), &second, &own}) {
        connection->setConnectionString(settings);
        connection->setConnected(true);
    }
    // snapshot() returns a handle; equal handles mean the two connections read one snapshot.
    const auto read = first->snapshot();
    EXPECT_EQ(second.snapshot(), read);
    EXPECT_NE(own.snapshot(), read);

    fixture.exec(QStringLiteral("INSERT INTO INEXTB VALUES (2, 'Fees', 'IN');"));
    // After the write, second.snapshot() reads the file again, so changed differs from read and
    // sees 2 rows.
    const auto changed = second.snapshot();
    EXPECT_NE(changed, read);
    EXPECT_EQ(single(changed->database(), "SELECT count(*) FROM INEXTB"), QStringLiteral("2"));
    // Destroying first leaves changed in place for second.
    first.reset();
    EXPECT_EQ(second.snapshot(), changed);
    second.setConnected(false);
    // With second disconnected, own still reads its own snapshot, which also counts 2 rows.
    EXPECT_EQ(single(own.snapshot()->database(), "SELECT count(*) FROM INEXTB"), QStringLiteral("2"));
}

// --- Report indexes ------------------------------------------------------------------------------

QString single(sqlite3* db, const char* sql) {
    // Gives the first column of the first row as text, or an empty string when there is no row or
    // the value is NULL.
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    QString value;
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return value;
}

// How SQLite runs sql: the details of its plan, one a line.
QString plan(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    // Column 3 of EXPLAIN QUERY PLAN output is the detail text of each plan step.
    sqlite3_prepare_v2(db, (std::string("EXPLAIN QUERY PLAN ") + sql).c_str(), -1, &statement, nullptr);
    QString details;
    while (sqlite3_step(statement) == SQLITE_ROW)
        details += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 3))) +
                   QLatin1Char('\n');
    sqlite3_finalize(statement);
    return details;
}

// The indexes of the snapshot the connection's queries run on now, and whether INEXTB has statistics.
QString indexState(Connection& connection) {
    sqlite3* db = connection.snapshot()->database();
    // The sqlite_stat1 table is looked up first, so the second query only runs on a snapshot that
    // has it.
    const bool stats = single(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'sqlite_stat1'") == "1" &&
                       single(db, "SELECT count(*) FROM sqlite_stat1 WHERE tbl = 'INEXTB'") != "0";
    // Index names are sorted and space-separated, with SQLite's internal sqlite_ indexes left out,
    // for example "TRANS_DATE i_type t_cat +stats".
    return single(db, "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_schema "
                      "WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name)") +
           (stats ? QStringLiteral(" +stats") : QString());
}

// The file's own report indexes: t_cat covers product, date and both amounts, and i_type orders
// INEXTB by type and description.
constexpr const char* kBoth =
    "CREATE INDEX t_cat ON TRANS (ProductCode, DATE, [Total Amount Due], [Amount Paid]);"
    "CREATE INDEX i_type ON INEXTB (TYPE, DESCRIPTION);";

struct IndexCase {
    const char* why;
    const char* fileSql;
    yvo::db::ReportIndexes indexes;
    const char* during; // indexState inside the command
};

class ReportIndexScope : public testing::TestWithParam<IndexCase> {};

// The state is taken before any scope, checked against the case inside the scope, and must equal
// the first reading once the scope ends.
TEST_P(ReportIndexScope, PutsIndexesInForceForTheCommandOnly) {
    const IndexCase& c = GetParam();
    yvo::test::BillingFixture fixture(
        QStringLiteral("INSERT INTO INEXTB VALUES (1, 'Rent', 'EX'), (2, 'Fees', 'IN');") +
        QString::fromUtf8(c.fileSql));
    Connection connection;
    connection.setSourceSetup(yvo::data::prepareBillingSource);
    connection.setConnectionString(QStringLiteral("Data Source=") + fixture.file());
    const QString asRead = indexState(connection);
    {
        const yvo::db::SnapshotScope scope(connection, c.indexes);
        EXPECT_EQ(indexState(connection).toStdString(), c.during) << c.why;
    }
    EXPECT_EQ(indexState(connection).toStdString(), asRead.toStdString())
        << c.why << ": the snapshot is as read after the command";
}

using yvo::db::ReportIndexes;
// "only the missing one is built": the file's i_type, named in lower case and with an extra
// column, still serves INEXTB, so only yvo_snapshot_trans_report is added. A partial index, or one
// without the amounts, does not serve. Statistics appear under Built, and under IfInFile only when
// the file's indexes serve.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportIndexScope,
    testing::Values(
        IndexCase{"none asked", kBoth, ReportIndexes::None, "TRANS_DATE i_type t_cat"},
        IndexCase{"built where the file has none", "", ReportIndexes::Built,
                  "TRANS_DATE yvo_snapshot_inextb_report yvo_snapshot_trans_report +stats"},
        IndexCase{"the file's own are used, not built again", kBoth, ReportIndexes::Built,
                  "TRANS_DATE i_type t_cat +stats"},
        IndexCase{"only the missing one is built",
                  "CREATE INDEX i_type ON INEXTB (type, description, ProductCode);", ReportIndexes::Built,
                  "TRANS_DATE i_type yvo_snapshot_trans_report +stats"},
        IndexCase{"a partial index does not serve",
                  "CREATE INDEX t_cat ON TRANS (ProductCode, DATE, [Total Amount Due], [Amount Paid]) "
                  "WHERE DATE > 0; CREATE INDEX i_type ON INEXTB (TYPE, DESCRIPTION);",
                  ReportIndexes::Built, "TRANS_DATE i_type t_cat yvo_snapshot_trans_report +stats"},
        IndexCase{"an index without the amounts does not serve",
                  "CREATE INDEX t_cat ON TRANS (ProductCode, DATE); CREATE INDEX i_type ON INEXTB (TYPE, "
                  "DESCRIPTION);",
                  ReportIndexes::IfInFile, "TRANS_DATE i_type t_cat"},
        IndexCase{"the file's own, with statistics", kBoth, ReportIndexes::IfInFile,
                  "TRANS_DATE i_type t_cat +stats"},
        IndexCase{"nothing when the file lacks them", "", ReportIndexes::IfInFile, "TRANS_DATE"}));

// A category list read under a report command, or after it, comes in the order it always had, and
// the totals are the same rows in the same order; the file is never written.
TEST(ReportIndexScope, LeavesResultsAndFileAsTheyWere) {
    // Categories are inserted out of ProductCode order. Transaction 5, dated 44000, falls outside
    // the summary's range of 44500 to 46000, so zeta shows only transaction 1's 10.0.
    yvo::test::BillingFixture fixture(QStringLiteral(
        "INSERT INTO INEXTB VALUES (7, 'zeta', 'IN'), (3, 'Alpha', 'IN'), (5, 'beta', 'EX'), (1, 'Mid', "
        "'IN');"
        "INSERT INTO CLIENTS (ClientID, [last name]) VALUES (1, 'Ng');"
        "INSERT INTO TRANS VALUES (1, 1, 7, 45000, 10, 5), (2, 1, 3, 45001, 20, 20), (3, 1, 5, 45002, 7, 1),"
        " (4, 1, 1, 45003, 1.5, 0), (5, 1, 7, 44000, 2, 2);"));
    // The file's bytes are taken before connecting and compared at the end, to show the file was
    // never written.
    QFile file(fixture.file());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();

    Connection connection;
    connection.setSourceSetup(yvo::data::prepareBillingSource);
    connection.setConnectionString(QStringLiteral("Data Source=") + fixture.file());
    const auto rows = [&](const char* sql) {
        sqlite3* db = connection.snapshot()->database();
        return single(db, sql).toStdString();
    };
    // With no ORDER BY, the rows come in whatever order the plan reads them; an index on TYPE and
    // DESCRIPTION would return the IN rows as Alpha, Mid, zeta.
    const char* categories =
        "SELECT group_concat(ProductCode) FROM (SELECT * FROM InExTB WHERE TYPE = 'IN' OR "
        "TYPE = 'IN')";
    const char* summary =
        "SELECT group_concat(x, ' ') FROM (SELECT I.TYPE || ':' || I.DESCRIPTION || '=' || "
        "SUM(T.[Total Amount Due]) AS x FROM TRANS T, InExTb I WHERE T.DATE BETWEEN 44500 AND "
        "46000 AND T.ProductCode = I.ProductCode GROUP BY I.TYPE, I.DESCRIPTION ORDER BY I.TYPE)";
    const std::string categoriesAsRead = rows(categories);
    const std::string summaryAsRead = rows(summary);
    EXPECT_EQ(categoriesAsRead, "1,3,7"); // by an index of INEXTB it would be 3,1,7
    EXPECT_EQ(summaryAsRead, "EX:beta=7.0 IN:Alpha=20.0 IN:Mid=1.5 IN:zeta=10.0");
    {
        const yvo::db::SnapshotScope command(connection, ReportIndexes::Built);
        EXPECT_EQ(rows(summary), summaryAsRead);
        // Inside the command the plan for a report query uses one of the yvo_snapshot indexes.
        EXPECT_TRUE(
            plan(connection.snapshot()->database(),
                 "SELECT I.TYPE, SUM(T.[Amount Paid]) FROM TRANS T, INEXTB I WHERE T.DATE BETWEEN 1 AND 2 "
                 "AND T.ProductCode = I.ProductCode GROUP BY I.TYPE")
                .contains(QStringLiteral("yvo_snapshot")));
        {
            // A command nested in it sees its indexes and leaves them in force for it.
            const yvo::db::SnapshotScope nested(connection, ReportIndexes::Built);
            EXPECT_EQ(rows(summary), summaryAsRead);
        }
        // When the nested scope ends, the outer command's indexes are still in force.
        EXPECT_TRUE(indexState(connection).contains(QStringLiteral("yvo_snapshot")));
        {
            // A category list reloaded from its preview reads the snapshot as read.
            const yvo::db::SnapshotScope nested(connection);
            EXPECT_EQ(rows(categories), categoriesAsRead);
            // The nested scope without indexes shows the snapshot with none of the built indexes.
            EXPECT_FALSE(indexState(connection).contains(QStringLiteral("yvo_snapshot")));
        }
        EXPECT_EQ(rows(summary), summaryAsRead);
    }
    // After the command, both the category order and the index set are as first read.
    EXPECT_EQ(rows(categories), categoriesAsRead);
    EXPECT_FALSE(indexState(connection).contains(QStringLiteral("yvo_snapshot")));
    // The connection is disconnected before the bytes are compared with those read at the start.
    connection.setConnected(false);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

} // namespace
