// yvo-make-jet run as a user runs it: every Access file it writes is read back by mdbtools (mdb-tables,
// mdb-schema, mdb-export), a reader independent of ours, and by the program's own reader; the three
// reports of such a file are the pages of the native file it was made from.
#include "JetTestSupport.h"
#include "data/Schema.h"
#include "platform/db/Sqlite.h"
#include "platform/text/SerialDate.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

namespace {

// Each run's result: exitCode is -1 when the program did not exit normally (crashed, killed or
// still running at the time limit), so a failing tool never passes as exit code 0.
struct ToolRun {
    int exitCode = -1;
    QByteArray output;
    QString errors;
};

// Runs a built tool or an mdbtools program and waits for it. LC_ALL=C.UTF-8 and TZ=UTC keep the
// tools' text, dates included, the same on every machine, and QT_QPA_PLATFORM=offscreen lets Qt
// programs start without a display.
ToolRun run(const QString& program, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    // A timeout of two minutes is recorded as a failure but does not stop the test; the caller
    // then sees the exit code of -1 unless the process had exited normally.
    EXPECT_TRUE(tool.waitForFinished(120000)) << program.toStdString();
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1, tool.readAllStandardOutput(),
            QString::fromUtf8(tool.readAllStandardError())};
}

// YVO_BINARY_DIR must expand to a string literal, since it is joined to "/bin/" by literal
// concatenation.
QString builtTool(const QString& name) {
    return QStringLiteral(YVO_BINARY_DIR "/bin/") + name;
}

// Converts the native file to an Access file at out; money is passed on as --money and is
// "currency" or "double" in these tests.
ToolRun makeJet(const QString& native, const QString& out,
                const QString& money = QStringLiteral("currency")) {
    return run(builtTool(QStringLiteral("yvo-make-jet")), {native, out, QStringLiteral("--money"), money});
}

// Rows with every kind of column and the awkward values of each: NULLs, empty texts, texts of one,
// two and fifty characters, characters beyond Latin-1 (stored uncompressed) and within it (stored one
// byte each), quotes, commas and a line break; Yes/No both ways; amounts with cents, negative and
// large; dates with times, before 1900, at its first day and at the ends of the years Access has;
// the smallest and largest product codes.
constexpr const char* kFixtureRows = R"sql(
INSERT INTO CLIENTS VALUES (1, 'Ann', 'O''Brien', NULL, 0, 0, 0);
INSERT INTO CLIENTS VALUES (2, '', 'Émile Zoë', 'Café "Crème", Ltd.', 0, 0, 0);
INSERT INTO CLIENTS VALUES (3, '¢st', 'Straße €uro', 'Ω Omega 北京', 1, 1, 1);
INSERT INTO CLIENTS VALUES (4, 'x', 'ab', 'LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLZ', 0, 1, 0);
INSERT INTO CLIENTS VALUES (5, 'Two
Lines', 'Ünïcødé', 'ÿ', 1, 0, 1);
INSERT INTO INEXTB VALUES (-1, 'Late fees', 'IN');
INSERT INTO INEXTB VALUES (101, 'Consulting', 'IN');
INSERT INTO INEXTB VALUES (2147483000, 'Équipement', 'EX');
INSERT INTO INEXTB VALUES (-2147483648, '', 'EX');
INSERT INTO TRANS VALUES (1, 1, 101, 45352, 1500.25, 1500.25);
INSERT INTO TRANS VALUES (2, 2, 101, 45352.75, 0.01, NULL);
INSERT INTO TRANS VALUES (3, 3, -1, -1.25, -12.34, 0);
INSERT INTO TRANS VALUES (4, 4, 2147483000, 2, 1234567.89, 1234567.89);
INSERT INTO TRANS VALUES (5, 1, -2147483648, 2958465.5, 100, 50);
INSERT INTO TRANS VALUES (6, 2, 101, -657434, 3, 3);
INSERT INTO TRANS VALUES (7, 5, 2147483000, 1.0000115740740741, 99.99, 0.5);
INSERT INTO TRANS VALUES (8, 1, NULL, NULL, NULL, NULL);
)sql";

// Creates a native billing file at path, a SQLite database despite the .mdb name: the billing
// schema first, then the given INSERT statements, which must fit that schema.
void writeNative(const QString& path, const char* rows) {
    const yvo::db::SqliteDb db = yvo::db::openSqlite(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    yvo::data::createBillingSchema(db.get());
    yvo::db::execSqlite(db.get(), QString::fromUtf8(rows));
}

// Reads every row of one native table read-only; these are the values the Access copy is checked
// against.
yvo::test::SqliteTable nativeTable(const QString& path, const QString& table) {
    const yvo::db::SqliteDb db = yvo::db::openSqlite(path, SQLITE_OPEN_READONLY);
    return yvo::test::selectAll(db.get(), table);
}

// The Access type of each column as mdb-schema declares it, by table.
std::map<QString, std::map<QString, QString>> schemaTypes(const QByteArray& schema) {
    // Example: "CREATE TABLE [TRANS]" makes TRANS the current table, then
    // "\t[DATE]\t\t\tDateTime," records TRANS, DATE, DateTime; the lazy capture with the optional
    // comma and spaces drops the trailing comma.
    std::map<QString, std::map<QString, QString>> types;
    QString table;
    static const QRegularExpression tableLine(QStringLiteral(R"(^CREATE TABLE \[(.+)\]$)"));
    static const QRegularExpression columnLine(QStringLiteral(R"(^\s+\[(.+)\]\s+(.+?),?\s*$)"));
    for (const QString& line : QString::fromUtf8(schema).split(QLatin1Char('\n'))) {
        // Column lines before any CREATE TABLE line are ignored; lines such as "(" or ");" match
        // neither pattern because they hold no bracketed name.
        if (const auto match = tableLine.match(line); match.hasMatch())
            table = match.captured(1);
        else if (const auto column = columnLine.match(line); column.hasMatch() && !table.isEmpty())
            types[table][column.captured(1)] = column.captured(2);
    }
    return types;
}

// The type text mdb-schema is expected to print for each column. The test rewrites every MONEY
// entry to Currency or Double according to --money before comparing.
const std::map<QString, std::map<QString, QString>> kDeclaredTypes{
    {QStringLiteral("CLIENTS"),
     {{QStringLiteral("ClientID"), QStringLiteral("Long Integer")},
      {QStringLiteral("first name"), QStringLiteral("Text (50)")},
      {QStringLiteral("last name"), QStringLiteral("Text (50)")},
      {QStringLiteral("company"), QStringLiteral("Text (50)")},
      {QStringLiteral("CNUM"), QStringLiteral("Boolean NOT NULL")},
      {QStringLiteral("LNUM"), QStringLiteral("Boolean NOT NULL")},
      {QStringLiteral("FNUM"), QStringLiteral("Boolean NOT NULL")}}},
    {QStringLiteral("INEXTB"),
     {{QStringLiteral("ProductCode"), QStringLiteral("Long Integer")},
      {QStringLiteral("DESCRIPTION"), QStringLiteral("Text (50)")},
      {QStringLiteral("TYPE"), QStringLiteral("Text (10)")}}},
    {QStringLiteral("TRANS"),
     {{QStringLiteral("TransID"), QStringLiteral("Long Integer")},
      {QStringLiteral("CLIENTID"), QStringLiteral("Long Integer")},
      {QStringLiteral("ProductCode"), QStringLiteral("Long Integer")},
      {QStringLiteral("DATE"), QStringLiteral("DateTime")},
      {QStringLiteral("Total Amount Due"), QStringLiteral("MONEY")},
      {QStringLiteral("Amount Paid"), QStringLiteral("MONEY")}}},
};

// Checks one cell of mdb-export against the native value it was written from.
void expectExported(const yvo::test::ExportCell& cell, const QVariant& native, const QString& type,
                    const std::string& where) {
    // NULL must come out as an unquoted empty cell; nothing else is checked for it.
    if (native.isNull()) {
        EXPECT_TRUE(cell.text.isEmpty() && !cell.quoted)
            << where << ": NULL, exported as " << cell.text.data();
        return;
    }
    if (type.startsWith(QStringLiteral("Text"))) {
        // An empty text is exported as an unquoted empty cell, as NULL is; the program's reader tells
        // them apart (below).
        EXPECT_EQ(QString::fromUtf8(cell.text), native.toString()) << where;
        // A text cell is quoted exactly when it is non-empty: '' in CLIENTS row 2 must be
        // unquoted, like NULL.
        EXPECT_EQ(cell.quoted, !native.toString().isEmpty()) << where;
    } else if (type == QStringLiteral("DateTime")) {
        // mdb-export prints the dates from 1899-12-30 (serial 0) to the year 4637 only, and one outside
        // them as "1900-01-00".
        const QDateTime date = yvo::text::fromSerialDate(native.toDouble());
        // Serials below zero are expected as 1900-01-00 00:00:00, for example -1.25 and -657434 in
        // TRANS; serial 0 itself is inside the range and printed as a date.
        const QString expected = native.toDouble() >= 0 && date.date().year() <= 4637
                                     ? date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                     : QStringLiteral("1900-01-00 00:00:00");
        EXPECT_EQ(QString::fromUtf8(cell.text), expected) << where;
    } else if (type == QStringLiteral("Currency") || type == QStringLiteral("Double")) {
        bool number = false;
        const double exported = cell.text.toDouble(&number);
        EXPECT_TRUE(number) << where << ": " << cell.text.data();
        // The exported number must parse back to exactly the native double, e.g. 1234567.89, not
        // merely a close one.
        EXPECT_EQ(exported, native.toDouble()) << where;
        if (type == QStringLiteral("Currency")) { // four decimals, as Access shows a Currency
            // Currency text is fixed to four decimals: 1500.25 gives "1500.2500", -12.34 gives
            // "-12.3400", 100 gives "100.0000".
            EXPECT_EQ(cell.text, QByteArray::number(native.toDouble(), 'f', 4)) << where;
        }
    } else {
        // Long Integer and Boolean columns: the native integer printed plainly, so a Yes/No of 1
        // must be "1" and -2147483648 must be "-2147483648".
        EXPECT_EQ(cell.text, QByteArray::number(native.toLongLong())) << where;
    }
}

// Each test gets a fresh temporary folder holding the fixture as native.mdb.
class MakeJet : public testing::Test {
protected:
    void SetUp() override {
        // Without mdb-export or mdb-schema nothing here can be checked, so the fixture is not even
        // written.
        if (yvo::test::mdbToolProgram(QStringLiteral("mdb-export")).isEmpty() ||
            yvo::test::mdbToolProgram(QStringLiteral("mdb-schema")).isEmpty())
            GTEST_SKIP() << "mdbtools is not installed";
        writeNative(native, kFixtureRows);
    }

    // folder must stay declared before native, because members are initialized in declaration
    // order and native's initializer calls folder.filePath.
    QTemporaryDir folder;
    QString native = folder.filePath(QStringLiteral("native.mdb"));
};

TEST_F(MakeJet, EveryColumnKindReadsBackThroughMdbtoolsAndTheProgramsReader) {
    // Both money modes in one test; each writes its own currency.mdb or double.mdb so the two
    // outputs do not collide in the shared folder.
    for (const QString& money : {QStringLiteral("currency"), QStringLiteral("double")}) {
        SCOPED_TRACE(money.toStdString());
        const QString jet = folder.filePath(money + QStringLiteral(".mdb"));
        const ToolRun made = makeJet(native, jet, money);
        ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();

        // The list must hold exactly these three tables in this order.
        EXPECT_EQ(yvo::test::mdbTables(jet), QStringList({QStringLiteral("CLIENTS"), QStringLiteral("INEXTB"),
                                                          QStringLiteral("TRANS")}));

        const ToolRun schema = run(yvo::test::mdbToolProgram(QStringLiteral("mdb-schema")), {jet});
        ASSERT_EQ(schema.exitCode, 0) << schema.errors.toStdString();
        // A copy, so kDeclaredTypes keeps MONEY for the other money mode.
        auto declared = kDeclaredTypes;
        for (auto& [name, type] : declared[QStringLiteral("TRANS")])
            if (type == QStringLiteral("MONEY"))
                type = money == QStringLiteral("currency") ? QStringLiteral("Currency")
                                                           : QStringLiteral("Double");
        // Whole-map equality: a missing or extra table or column fails as well as a wrong type.
        EXPECT_EQ(schemaTypes(schema.output), declared) << schema.output.toStdString();

        const QString copy = folder.filePath(money + QStringLiteral("-copy.sqlite"));
        const ToolRun read = run(builtTool(QStringLiteral("yvo-jet-reader")), {jet, copy});
        ASSERT_EQ(read.exitCode, 0) << read.errors.toStdString();

        // declared is a std::map, so tables are checked in name order: CLIENTS, INEXTB, TRANS.
        for (const auto& [table, types] : declared) {
            const yvo::test::SqliteTable expected = nativeTable(native, table);
            const yvo::test::ExportTable exported = yvo::test::mdbExport(jet, table);
            // An ASSERT here ends the whole test, the other money mode included.
            ASSERT_EQ(exported.header.size(), expected.columns.size()) << table.toStdString();
            ASSERT_EQ(exported.rows.size(), expected.rows.size()) << table.toStdString();
            for (std::size_t c = 0; c < expected.columns.size(); ++c) {
                EXPECT_EQ(QString::fromUtf8(exported.header[c]), expected.columns[c]);
                for (std::size_t r = 0; r < expected.rows.size(); ++r)
                    expectExported(exported.rows[r][c], expected.rows[r][c], types.at(expected.columns[c]),
                                   table.toStdString() + "." + expected.columns[c].toStdString() + ", row " +
                                       std::to_string(r + 1));
            }
            // The program's reader gives back the native values exactly: NULL apart from an empty
            // text, every date, and the amounts as doubles.
            const yvo::db::SqliteDb db = yvo::db::openSqlite(copy, SQLITE_OPEN_READONLY);
            const yvo::test::SqliteTable back = yvo::test::selectAll(db.get(), table);
            EXPECT_EQ(back.columns, expected.columns);
            // The reader's copy must equal the native rows value for value, type included, unlike
            // mdb-export, which cannot tell NULL from an empty text.
            EXPECT_EQ(back.rows, expected.rows) << table.toStdString();
        }
    }
}

// Renders each report from the native file and from its Access copy and compares the PDFs' text.
TEST_F(MakeJet, ReportsOfTheAccessFileAreThoseOfTheNativeFile) {
    const QString jet = folder.filePath(QStringLiteral("billing-jet.mdb"));
    ASSERT_EQ(makeJet(native, jet).exitCode, 0);
    for (const QString& report :
         {QStringLiteral("detailed"), QStringLiteral("summary"), QStringLiteral("open-invoices")}) {
        QByteArray pages[2];
        for (int i = 0; i < 2; ++i) {
            // Index 0 is the native file, index 1 the Access file; --from and --to span the years
            // 100 to 9999.
            const QString pdf = folder.filePath(report + QString::number(i) + QStringLiteral(".pdf"));
            const ToolRun exported =
                run(builtTool(QStringLiteral("yvo-export")),
                    {QStringLiteral("--db"), i == 0 ? native : jet, QStringLiteral("--report"), report,
                     QStringLiteral("--from"), QStringLiteral("0100-01-01"), QStringLiteral("--to"),
                     QStringLiteral("9999-12-31"), QStringLiteral("--pdf"), pdf});
            ASSERT_EQ(exported.exitCode, 0) << exported.errors.toStdString();
            // pdftotext -layout keeps column positions, so a shifted or reordered value changes
            // the text; "-" sends it to standard output.
            const ToolRun text =
                run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            ASSERT_EQ(text.exitCode, 0) << text.errors.toStdString();
            pages[i] = text.output;
        }
        // Two empty outputs would compare equal, so the native report must hold text.
        EXPECT_FALSE(pages[0].trimmed().isEmpty()) << report.toStdString();
        EXPECT_EQ(pages[1], pages[0]) << report.toStdString();
    }
}

TEST_F(MakeJet, WritesManyPagesOfRowsInTheirOrder) {
    // 20,000 transactions fill a few hundred data pages, found through the table's page usage map.
    const QString demo = folder.filePath(QStringLiteral("demo.mdb"));
    // 3000 clients and 20000 transactions are generated into a native file and converted.
    const ToolRun made = run(builtTool(QStringLiteral("yvo-demo-db")),
                             {demo, QStringLiteral("--clients"), QStringLiteral("3000"),
                              QStringLiteral("--transactions"), QStringLiteral("20000")});
    ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
    const QString jet = folder.filePath(QStringLiteral("demo-jet.mdb"));
    ASSERT_EQ(makeJet(demo, jet).exitCode, 0);

    const QString copy = folder.filePath(QStringLiteral("demo-copy.sqlite"));
    const ToolRun read = run(builtTool(QStringLiteral("yvo-jet-reader")), {jet, copy});
    ASSERT_EQ(read.exitCode, 0) << read.errors.toStdString();
    const yvo::db::SqliteDb db = yvo::db::openSqlite(copy, SQLITE_OPEN_READONLY);
    for (const QString& table :
         {QStringLiteral("CLIENTS"), QStringLiteral("INEXTB"), QStringLiteral("TRANS")}) {
        const yvo::test::SqliteTable expected = nativeTable(demo, table);
        // mdb-export only gives row counts here; values are compared through the program's reader
        // below.
        EXPECT_EQ(yvo::test::mdbExport(jet, table).rows.size(), expected.rows.size()) << table.toStdString();
        // EXPECT_TRUE with == reports only the table name on failure instead of printing 20000
        // rows.
        EXPECT_TRUE(yvo::test::selectAll(db.get(), table).rows == expected.rows) << table.toStdString();
    }
}

// Each case needs exit code 1, the exact message on standard error and no file beside native.mdb,
// so a refused conversion leaves no half-written Access file.
TEST_F(MakeJet, RefusesWhatAnAccessColumnCannotHoldAndLeavesNoFile) {
    struct Case {
        const char* why;
        const char* rows;
        QString message;
    } cases[] = {
        {"a text longer than its column", "INSERT INTO INEXTB VALUES (1, 'x', 'INCOME-TYPE');",
         QStringLiteral(
             "table INEXTB, column TYPE, row 1: 11 characters, more than the 10 the column holds")},
        {"a product code beyond 32 bits", "INSERT INTO INEXTB VALUES (2147483648, 'x', 'IN');",
         QStringLiteral("table INEXTB, column ProductCode, row 1: the number 2147483648 does not fit")},
        {"a text where a date belongs", "INSERT INTO TRANS VALUES (1, 1, 1, '2024-03-01', 1, 1);",
         QStringLiteral("table TRANS, column DATE, row 1: needs a number")},
    };
    for (const Case& c : cases) {
        // A folder per case, so the file listing sees only that case's files.
        QTemporaryDir caseFolder;
        const QString source = caseFolder.filePath(QStringLiteral("native.mdb"));
        writeNative(source, c.rows);
        const QString jet = caseFolder.filePath(QStringLiteral("jet.mdb"));
        const ToolRun made = makeJet(source, jet);
        EXPECT_EQ(made.exitCode, 1) << c.why;
        EXPECT_EQ(made.errors, QStringLiteral("yvo-make-jet: ") + c.message + QLatin1Char('\n')) << c.why;
        EXPECT_EQ(QDir(caseFolder.path()).entryList(QDir::Files), QStringList{QStringLiteral("native.mdb")})
            << c.why;
    }

    // An existing file is never replaced.
    const QString jet = folder.filePath(QStringLiteral("there.mdb"));
    QFile there(jet);
    // write returns the bytes written: four for "mine".
    ASSERT_TRUE(there.open(QIODevice::WriteOnly) && there.write("mine") == 4);
    there.close();
    const ToolRun made = makeJet(native, jet);
    EXPECT_EQ(made.exitCode, 1);
    EXPECT_TRUE(made.errors.contains(QStringLiteral("already exists"))) << made.errors.toStdString();
    QFile kept(jet);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The refused conversion must leave the existing bytes untouched.
    EXPECT_EQ(kept.readAll(), QByteArray("mine"));
}

} // namespace
