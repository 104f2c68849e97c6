/*
 * Tests Query against a billing file built by BillingFixture: SQL lines and their CRLF text,
 * parameters read from the SQL and found by name regardless of case, reading a snapshot of rows,
 * column kinds, declared and calculated fields, binding of date text, engine errors, and the wait
 * hook that runs an open on another thread and can cancel it. QueryTest::useFile must come before
 * any open, since it points the shared Connection at a new file. query() names every query
 * "QTest", which is why expected messages start with that prefix. messageOf turns a DbError into
 * its message text so cases can compare strings.
 */
#include "platform/db/Query.h"

#include "data/BillingSource.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "tests/support/BillingFixture.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using yvo::db::Connection;
using yvo::db::DbError;
using yvo::db::Field;
using yvo::db::FieldDef;
using yvo::db::FieldKind;
using yvo::db::Query;

namespace {

// A serial date as an SQL expression, e.g. serial("2024-03-01 10:30").
QString serial(const char* when) {
    // Gives days since 1899-12-30 with the time as a fraction, e.g. "2024-03-01 06:00" yields
    // 45352.25: day 45352 plus a quarter day.
    return QStringLiteral("(julianday('%1') - julianday('1899-12-30'))").arg(QLatin1String(when));
}

class QueryTest : public testing::Test {
protected:
    // Replaces any earlier fixture, and with it the file, so each call starts from a new file
    // holding this SQL's rows.
    void useFile(const QString& sql) {
        fixture = std::make_unique<yvo::test::BillingFixture>(sql);
        connection.setConnectionString(QStringLiteral("Data Source=") + fixture->file());
        connection.setSourceSetup(yvo::data::prepareBillingSource);
    }
    std::unique_ptr<Query> query(const QStringList& lines) {
        // Assigning the lines makes the query read its parameters, so callers can look them up
        // right away.
        auto q = std::make_unique<Query>(QStringLiteral("QTest"), connection);
        q->sql().assign(lines);
        return q;
    }
    // Returns "(no error)" when the action completes; exceptions that are not DbError are not
    // caught here and fail the test.
    QString messageOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const DbError& error) {
            return error.message();
        }
        return QStringLiteral("(no error)");
    }

    std::unique_ptr<yvo::test::BillingFixture> fixture;
    Connection connection;
};

TEST_F(QueryTest, TextIsEveryLineFollowedByCrLf) {
    Query q(QStringLiteral("Q"), connection);
    q.sql().assign(QStringList{QStringLiteral("SELECT "), QStringLiteral("FNUM"), QStringLiteral("FROM ")});
    // Every line, the last included, ends in CRLF, and trailing spaces stay, so three lines give
    // three CRLFs.
    EXPECT_EQ(q.sql().text(), QStringLiteral("SELECT \r\nFNUM\r\nFROM \r\n"));
}

TEST_F(QueryTest, ReadsParametersOutsideQuotesBracketsAndComments) {
    // ':NOTME', "x:NOR", [a:NEITHER] and the -- comment hold no parameters; :ONE occurs twice but
    // is listed once, in order of first use.
    auto q = query({QStringLiteral("select ':NOTME', \"x:NOR\", [a:NEITHER] -- :COMMENT"),
                    QStringLiteral("where a = :ONE and b = :two and c = :ONE and d=:Three_3")});
    QStringList names;
    for (const auto& p : q->parameters())
        names << p->name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("ONE"), QStringLiteral("two"), QStringLiteral("Three_3")}));
    // "TWO" finds the parameter spelled "two", the second one read.
    EXPECT_EQ(&q->parameterByName(QStringLiteral("TWO")), q->parameters()[1].get()) << "names ignore case";
    // An unknown name raises DbError prefixed with the query's name.
    EXPECT_EQ(messageOf([&] { q->parameterByName(QStringLiteral("DATE1")); }),
              QStringLiteral("QTest: Parameter 'DATE1' not found"));
}

TEST_F(QueryTest, ReplacingLinesRereadsParametersAndKeepsValuesOfSameNames) {
    auto q = query({QStringLiteral("where a = :A and b = :B")});
    q->parameterByName(QStringLiteral("A")).setValue(QStringLiteral("kept"));
    // Inserting at 1 appends after the only line; the parameters are read again as A, B, C, and A
    // keeps its value because the name is the same.
    q->sql().insert(1, QStringLiteral("and c = :C"));
    ASSERT_EQ(q->parameters().size(), 3u);
    EXPECT_EQ(q->parameterByName(QStringLiteral("A")).value().toString(), QStringLiteral("kept"));
    // Assigning replaces all lines, so only C remains and A and B are dropped.
    q->sql().assign(QStringList{QStringLiteral("where c = :C")});
    EXPECT_EQ(q->parameters().size(), 1u);
}

TEST_F(QueryTest, SnapshotRewindsAndFieldsIgnoreCase) {
    useFile(QStringLiteral("INSERT INTO INEXTB VALUES (1, 'Rent', 'EX'), (2, 'Fees', 'IN');"));
    auto q = query({QStringLiteral("SELECT * FROM InExTB ORDER BY ProductCode")});
    q->open();
    ASSERT_EQ(q->recordCount(), 2);
    EXPECT_EQ(q->fieldByName(u"description").asString(), QStringLiteral("Rent"));
    EXPECT_EQ(q->fieldByName(u"PRODUCTCODE").asInteger(), 1);
    // The file changes; the open snapshot does not.
    fixture->exec(QStringLiteral("DELETE FROM INEXTB;"));
    q->next();
    EXPECT_EQ(q->fieldByName(u"DESCRIPTION").asString(), QStringLiteral("Fees"));
    q->next();
    EXPECT_TRUE(q->eof());
    // first() rewinds the snapshot, which still holds the deleted rows.
    q->first();
    EXPECT_EQ(q->fieldByName(u"DESCRIPTION").asString(), QStringLiteral("Rent"));
    EXPECT_EQ(messageOf([&] { q->fieldByName(u"Missing"); }),
              QStringLiteral("QTest: Field 'Missing' not found"));
    q->close();
    // Reopening runs the SQL again on the file, where the DELETE has emptied INEXTB.
    q->open();
    EXPECT_TRUE(q->eof()) << "a reopened query reads the file anew";
}

TEST_F(QueryTest, ColumnKindsFollowTheSchemaAndComputedValues) {
    // CNUM is stored as 1, Amount Due 100 and Amount Paid 40; the date is 45352.25.
    useFile(QStringLiteral("INSERT INTO CLIENTS VALUES (1, 'Ann', 'Lee', 'Acme', 1, 0, 0);"
                           "INSERT INTO TRANS VALUES (1, 1, 5, %1, 100, 40);")
                .arg(serial("2024-03-01 06:00")));
    auto q =
        query({QStringLiteral("SELECT c.company, c.CNUM, t.DATE, SUM([Amount Paid]) AS Paid, count(*) AS N"),
               QStringLiteral("FROM CLIENTS c, TRANS t WHERE c.ClientID = t.CLIENTID")});
    q->open();
    // Schema columns keep their declared kinds, while SUM yields Float and count(*) Integer.
    EXPECT_EQ(q->fieldByName(u"company").kind(), FieldKind::WideText);
    EXPECT_EQ(q->fieldByName(u"CNUM").kind(), FieldKind::Boolean);
    EXPECT_TRUE(q->fieldByName(u"CNUM").asBoolean());
    EXPECT_EQ(q->fieldByName(u"DATE").kind(), FieldKind::DateTime);
    // 45352.25 reads back as 2024-03-01 06:00 in UTC: the quarter day is six hours.
    EXPECT_EQ(q->fieldByName(u"date").asDateTime(), QDateTime(QDate(2024, 3, 1), QTime(6, 0), Qt::UTC));
    EXPECT_EQ(q->fieldByName(u"Paid").kind(), FieldKind::Float);
    EXPECT_DOUBLE_EQ(q->fieldByName(u"Paid").asFloat(), 40.0);
    EXPECT_EQ(q->fieldByName(u"N").kind(), FieldKind::Integer);
}

TEST_F(QueryTest, DeclaredFieldsBindByNameAndCheckKinds) {
    useFile(QStringLiteral("INSERT INTO INEXTB VALUES (1, 'Rent', 'EX');"));
    struct Case {
        const char* why;
        std::vector<FieldDef> defs;
        const char* expected;
    };
    const Case cases[] = {
        {"names bind ignoring case",
         {{QStringLiteral("description"), FieldKind::WideText, 50}},
         "(no error)"},
        {"a missing column",
         {{QStringLiteral("Catagory"), FieldKind::WideText, 50}},
         "QTest: Field 'Catagory' not found"},
        {"text where a number is declared",
         {{QStringLiteral("TYPE"), FieldKind::Float}},
         "QTest: Type mismatch for field 'TYPE', expecting: Float actual: WideString"},
        {"an integer is no Yes/No",
         {{QStringLiteral("ProductCode"), FieldKind::Boolean}},
         "QTest: Type mismatch for field 'ProductCode', expecting: Boolean actual: Integer"},
    };
    // Each case opens a new query over the same file, so one case's field defs cannot affect
    // another's.
    for (const Case& c : cases) {
        auto q = query({QStringLiteral("SELECT * FROM INEXTB")});
        q->setFieldDefs(c.defs);
        EXPECT_EQ(messageOf([&] { q->open(); }), QString::fromUtf8(c.expected)) << c.why;
        // Only failing cases check this: a failed open leaves the query inactive.
        if (QString::fromUtf8(c.expected) != QStringLiteral("(no error)")) {
            EXPECT_FALSE(q->active()) << c.why;
        }
    }
}

TEST_F(QueryTest, DeclaredFieldsAreTheOnlyFields) {
    useFile(QStringLiteral("INSERT INTO INEXTB VALUES (1, 'Rent', 'EX');"));
    auto q = query({QStringLiteral("SELECT * FROM INEXTB")});
    q->setFieldDefs({{QStringLiteral("DESCRIPTION"), FieldKind::WideText, 50}});
    q->open();
    // With defs set, SELECT * columns that are not declared are hidden, so TYPE cannot be found.
    EXPECT_EQ(q->fieldCount(), 1);
    EXPECT_EQ(messageOf([&] { q->fieldByName(u"TYPE"); }), QStringLiteral("QTest: Field 'TYPE' not found"));
}

TEST_F(QueryTest, CalculatedFieldHookRunsForEveryRecord) {
    useFile(QStringLiteral("INSERT INTO INEXTB VALUES (1, 'Rent', 'EX'), (2, 'Fees', 'IN');"));
    auto q = query({QStringLiteral("SELECT * FROM INEXTB ORDER BY ProductCode")});
    // Label has no column in the table; the test's name and its checks show the hook fills it.
    q->setFieldDefs({{QStringLiteral("TYPE"), FieldKind::WideText, 10},
                     {QStringLiteral("Label"), FieldKind::Text, 30, 0, true}});
    int calls = 0;
    q->setOnCalcFields([&](Query& dataSet) {
        ++calls;
        dataSet.fieldByName(u"Label").setAsString(QStringLiteral("type ") +
                                                  dataSet.fieldByName(u"TYPE").asString());
    });
    q->open();
    EXPECT_EQ(q->fieldByName(u"label").asString(), QStringLiteral("type EX"));
    q->next();
    EXPECT_EQ(q->fieldByName(u"Label").asString(), QStringLiteral("type IN"));
    q->first();
    EXPECT_EQ(q->fieldByName(u"Label").asString(), QStringLiteral("type EX"))
        << "revisited records are recalculated";
    // Three records were entered: open (Rent), next (Fees), first (Rent again), so three calls.
    EXPECT_EQ(calls, 3);
    // Outside the hook the calculated field refuses writes with DbError.
    EXPECT_THROW(q->fieldByName(u"Label").setAsString(QStringLiteral("outside the hook")), DbError);
}

TEST_F(QueryTest, AColumnMixingValuesOfEverySizeAndKindReadsBackEachOne) {
    useFile(QString());
    // One computed column: repeated texts, nulls, numbers that need ever wider storage, a float
    // and a blob, in the order SQLite gives them.
    auto q = query({QStringLiteral("SELECT column1 AS V FROM (VALUES (1), ('Ann'), (NULL), (300), ('Ann'),"),
                    QStringLiteral("(-129), (70000), (5000000000), (-2.5), (x'00ff'), ('Bo'), (1))")});
    q->open();
    struct Row {
        const char* text; // asString()
        bool null;
        double number; // asFloat() of numbers
    };
    // The numbers column is zero for values that are not numbers, which the loop uses to expect no
    // stored number.
    const Row rows[] = {{"1", false, 1},         {"Ann", false, 0},          {"", true, 0},
                        {"300", false, 300},     {"Ann", false, 0},          {"-129", false, -129},
                        {"70000", false, 70000}, {"5000000000", false, 5e9}, {"-2.5", false, -2.5},
                        {"(blob)", false, 0},    {"Bo", false, 0},           {"1", false, 1}};
    ASSERT_EQ(q->recordCount(), int(std::size(rows)));
    Field& v = q->fieldByName(u"v");
    // One text value is enough to make the whole column WideText; numbers then read back as their
    // text, e.g. 5000000000 as "5000000000" and -2.5 as "-2.5".
    EXPECT_EQ(v.kind(), FieldKind::WideText) << "text beats numbers";
    for (const Row& row : rows) {
        const int at = q->recNo();
        // The blob x'00ff' is rows[9] in the table, so recNo counts the first record as 0; its
        // bytes are checked instead of its text.
        if (at == 9) {
            EXPECT_EQ(v.value().toByteArray(), QByteArray("\x00\xff", 2)) << "the blob";
        } else {
            EXPECT_EQ(v.asString(), QString::fromUtf8(row.text)) << at;
        }
        EXPECT_EQ(v.isNull(), row.null) << at;
        EXPECT_EQ(v.storedNumber().value_or(0), row.number) << at;
        // Texts, the null and the blob have no stored number; each number here is non-zero, so
        // zero can stand for "none".
        EXPECT_EQ(v.storedNumber().has_value(), row.number != 0) << at;
        q->next();
    }
    EXPECT_TRUE(q->eof());
}

// Transactions on and around the range 3/1/2024 .. 3/31/2024.
class DateRange : public QueryTest {
protected:
    void SetUp() override {
        // Amounts paid are 1, 2, 4, 8 and 16, so any sum names exactly the rows that matched, e.g.
        // 22 = 2 + 4 + 16.
        useFile(QStringLiteral("INSERT INTO CLIENTS VALUES (1, 'Ann', 'Lee', '', 0, 0, 0);"
                               "INSERT INTO TRANS VALUES"
                               " (1, 1, 1, %1, 1, 1)," // the day before: out
                               " (2, 1, 1, %2, 2, 2)," // the start date: in
                               " (3, 1, 1, %3, 4, 4)," // the end date at midnight: in
                               " (4, 1, 1, %4, 8, 8)," // the end date at 9:15: out, as in the billing engine
                               " (5, 1, 1, %5, 16, 16);") // the start date with a time: in
                    .arg(serial("2024-02-29 23:59"), serial("2024-03-01"), serial("2024-03-31"),
                         serial("2024-03-31 09:15"), serial("2024-03-01 08:00")));
    }
    // Both ends are bound as text; the query compares them with the serial DATE column.
    double paidBetween(const QString& from, const QString& to) {
        auto q = query({QStringLiteral("SELECT SUM([Amount Paid]) AS Paid FROM TRANS T"),
                        QStringLiteral("WHERE T.DATE between :DATE1 and :DATE2")});
        q->parameterByName(QStringLiteral("DATE1")).setValue(from);
        q->parameterByName(QStringLiteral("DATE2")).setValue(to);
        q->open();
        return q->fieldByName(u"Paid").asFloat();
    }
};

TEST_F(DateRange, ShortDateTextIsComparedAsDateWithInclusiveEnds) {
    // The end date counts as midnight, so 9:15 on 3/31 (8) and 2/29 (1) fall outside: 2 + 4 + 16 =
    // 22.
    EXPECT_DOUBLE_EQ(paidBetween(QStringLiteral("3/1/2024"), QStringLiteral("3/31/2024")), 2 + 4 + 16);
    // from after to matches no rows, and the empty SUM reads as 0 here.
    EXPECT_DOUBLE_EQ(paidBetween(QStringLiteral("3/31/2024"), QStringLiteral("3/1/2024")), 0)
        << "reversed range";
    // LocaleScope switches the locale until the end of the test, so the date text is read in
    // German day.month.year order and gives the same 22.
    yvo::test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_DOUBLE_EQ(paidBetween(QStringLiteral("01.03.2024"), QStringLiteral("31.03.2024")), 2 + 4 + 16);
}

TEST_F(QueryTest, TextThatIsNoDateIsBoundAsText) {
    useFile(
        QStringLiteral("INSERT INTO INEXTB VALUES (1, 'Rent', 'EX'), (2, 'Fees', 'IN'), (3, 'Odd', 'in');"));
    auto q = query({QStringLiteral("SELECT * FROM InExTB WHERE"), QStringLiteral("TYPE = :TYPE1 OR"),
                    QStringLiteral("TYPE = :TYPE2")});
    // "IN" cannot be read as a date, so it is bound as text and matches both 'IN' and 'in':
    // records 2 and 3.
    q->parameterByName(QStringLiteral("TYPE1")).setValue(QStringLiteral("IN"));
    q->parameterByName(QStringLiteral("TYPE2")).setValue(QStringLiteral("IN"));
    q->open();
    EXPECT_EQ(q->recordCount(), 2) << "text compares without regard to case";
}

TEST_F(QueryTest, BrokenSqlAndMissingFileRaiseTheEnginesError) {
    useFile({});
    auto broken = query({QStringLiteral("SELECT FROM WHERE")});
    // The engine's wording is not pinned, only that an error is raised and the query stays closed.
    EXPECT_NE(messageOf([&] { broken->open(); }), QStringLiteral("(no error)"));
    EXPECT_FALSE(broken->active());

    Connection nowhere;
    // The folder does not exist; only the start of the message, up to its first line break, is
    // checked.
    nowhere.setConnectionString(QStringLiteral("Data Source=/nonexistent/folder/YVO.mdb"));
    Query q(QStringLiteral("Q"), nowhere);
    q.sql().assign(QStringList{QStringLiteral("select 1")});
    EXPECT_TRUE(messageOf([&] {
                    q.open();
                }).startsWith(QStringLiteral("Could not find file '/nonexistent/folder/YVO.mdb'.\n")));
}

// A wait hook as a program installs one: the work on a thread of its own, and the interrupt given
// when the case says, while the work runs or before it starts.
class WaitHookScope {
public:
    enum class Interrupt { Never, BeforeTheWork, WhileItRuns };
    explicit WaitHookScope(Interrupt when)
        : m_previous(yvo::db::setWaitHook([this, when](const auto& work, const auto& interrupt) {
              ++calls;
              if (when == Interrupt::BeforeTheWork)
                  interrupt();
              // Atomic because the worker writes it while this thread reads it in the loop.
              std::atomic<bool> done = false;
              // The worker captures locals by reference, which holds only because join below waits
              // for it before the hook returns.
              std::thread worker([&] {
                  // Recorded so a test can check that the work ran on a thread other than its own.
                  workThread = std::this_thread::get_id();
                  work();
                  done = true;
              });
              if (when == Interrupt::WhileItRuns) {
                  // Again and again until the work is over: a request may land before, in or after the step.
                  while (!done) {
                      interrupt();
                      // Five milliseconds between requests keeps the loop from spinning while it
                      // waits for done.
                      std::this_thread::sleep_for(std::chrono::milliseconds(5));
                  }
              }
              // Joining is required: destroying a joinable std::thread ends the program.
              worker.join();
          })) {}
    ~WaitHookScope() { yvo::db::setWaitHook(std::move(m_previous)); }
    // Copies are deleted because the hook captures this; a copy would leave the installed hook
    // pointing at the original object.
    WaitHookScope(const WaitHookScope&) = delete;
    WaitHookScope& operator=(const WaitHookScope&) = delete;

    int calls = 0;
    std::thread::id workThread;

private:
    yvo::db::WaitHook m_previous;
};

// Counts far enough to run for minutes unless it is stopped.
const QStringList kEndless = {
    QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n)"),
    QStringLiteral("SELECT count(*) AS N FROM (SELECT i FROM n LIMIT 10000000000)")};

TEST_F(QueryTest, TheWaitHookRunsTheWorkElsewhereAndBringsBackItsRowsAndErrors) {
    useFile(QStringLiteral("INSERT INTO INEXTB VALUES (1, 'Consulting', 'IN'), (2, 'Rent', 'EX');"));
    // Never: the hook moves the work to a worker thread but does not interrupt it.
    WaitHookScope hook(WaitHookScope::Interrupt::Never);
    auto q = query({QStringLiteral("SELECT * FROM INEXTB WHERE TYPE = :T")});
    q->parameterByName(QStringLiteral("T")).setValue(QStringLiteral("EX"));
    q->open();
    // One open makes exactly one pass through the hook.
    EXPECT_EQ(hook.calls, 1);
    EXPECT_NE(hook.workThread, std::this_thread::get_id());
    ASSERT_EQ(q->recordCount(), 1);
    EXPECT_EQ(q->fieldByName(u"DESCRIPTION").asString(), QStringLiteral("Rent"));

    auto broken = query({QStringLiteral("SELECT FROM WHERE")});
    // An error raised on the worker thread reaches the caller of open as a DbError, which
    // messageOf catches.
    EXPECT_NE(messageOf([&] { broken->open(); }), QStringLiteral("(no error)"));
    EXPECT_FALSE(broken->active());
}

TEST_F(QueryTest, AnInterruptedOpenIsCancelledAndTheConnectionWorksOn) {
    useFile(QStringLiteral("INSERT INTO INEXTB VALUES (1, 'Consulting', 'IN');"));
    for (const auto when : {WaitHookScope::Interrupt::BeforeTheWork, WaitHookScope::Interrupt::WhileItRuns}) {
        SCOPED_TRACE(when == WaitHookScope::Interrupt::BeforeTheWork ? "before the work" : "while it runs");
        {
            WaitHookScope hook(when);
            auto endless = query(kEndless);
            // The recursive count would run for minutes, so only an interrupt ends it, raising
            // Cancelled and leaving the query inactive.
            EXPECT_THROW(endless->open(), yvo::db::Cancelled);
            EXPECT_FALSE(endless->active());
        }
        auto q = query({QStringLiteral("SELECT * FROM INEXTB")});
        // The same connection serves a new query after the cancelled one.
        q->open();
        EXPECT_EQ(q->recordCount(), 1);
    }
}

TEST_F(QueryTest, DisconnectingClosesTheQueries) {
    useFile({});
    auto q = query({QStringLiteral("SELECT * FROM INEXTB")});
    q->open();
    // Disconnecting closes the queries open on that connection.
    connection.setConnected(false);
    EXPECT_FALSE(q->active());
}

} // namespace
