#include "data/BillingCheck.h"

#include "platform/db/DbError.h"
#include "platform/db/Source.h"
#include "platform/db/Sqlite.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sqlite3.h>
#include <unordered_set>
#include <vector>

namespace yvo::db {

namespace {

struct BillingColumns {
    const char* table;
    std::initializer_list<const char*> columns;
};

// The columns the stored queries read, by table (the check reads no others).
const BillingColumns kBillingColumns[] = {
    {"CLIENTS", {"ClientID", "first name", "last name", "company", "CNUM", "LNUM", "FNUM"}},
    {"TRANS", {"CLIENTID", "ProductCode", "DATE", "Total Amount Due", "Amount Paid"}},
    {"INEXTB", {"ProductCode", "DESCRIPTION", "TYPE"}},
};

// Serial dates of the years 100 to 9999, and the finite doubles.
constexpr const char* kDateRange = "BETWEEN -657434.0 AND 2958465.999999999";
constexpr const char* kAmountRange = "BETWEEN -1.7976931348623157e308 AND 1.7976931348623157e308";
// The same ranges as numbers, for the one pass that finds a sound file sound.
constexpr double kDateLow = -657434.0, kDateHigh = 2958465.999999999;
constexpr double kAmountLow = -1.7976931348623157e308, kAmountHigh = 1.7976931348623157e308;
// What a column's amounts may add up to, counted without their signs: every sum and difference a
// report prints stays below it, so none overflows SQL's whole numbers (2^63) or becomes infinite.
constexpr const char* kSumLimit = "9e18";

// The clients' numbers, for telling whether a transaction's client is known. Numbers that lie close
// together (as a billing program gives them) are kept as one bit each, which a lookup per
// transaction reads from the processor's cache; others in a hash set.
class ClientNumbers {
public:
    explicit ClientNumbers(std::vector<sqlite3_int64> numbers) {
        if (numbers.empty())
            return;
        const auto [low, high] = std::minmax_element(numbers.begin(), numbers.end());
        m_low = *low;
        constexpr sqlite3_int64 kDenseSpan = sqlite3_int64(1) << 27; // 16 MB of bits at most
        if (*high - *low < kDenseSpan) {
            m_bits.assign(std::size_t(*high - *low) + 1, false);
            for (const sqlite3_int64 number : numbers)
                m_bits[std::size_t(number - m_low)] = true;
        } else {
            m_sparse.insert(numbers.begin(), numbers.end());
        }
    }

    bool contains(sqlite3_int64 number) const {
        if (m_bits.empty())
            return m_sparse.contains(number);
        // Unsigned, so that a number below the lowest wraps round beyond the bits.
        const auto offset = std::uint64_t(number) - std::uint64_t(m_low);
        return offset < m_bits.size() && m_bits[std::size_t(offset)];
    }

private:
    sqlite3_int64 m_low = 0;
    std::vector<bool> m_bits;
    std::unordered_set<sqlite3_int64> m_sparse;
};

struct Table {
    QString name;        // as the file spells it
    QStringList columns; // as the file spells them
    QString key;         // the column that names a row: the integer primary key, else the rowid
};

QString text(sqlite3_stmt* statement, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
}

class Checker {
public:
    Checker(sqlite3* db, const QString& fileName) : m_db(db), m_file(QFileInfo(fileName).fileName()) {}

    Table table(const char* wanted) const {
        const SqliteStatement find = prepareSqlite(
            m_db, QStringLiteral(
                      "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
        sqlite3_bind_text(find.get(), 1, wanted, -1, SQLITE_STATIC);
        if (checkSqlite(m_db, sqlite3_step(find.get()), m_file) != SQLITE_ROW)
            fail(QStringLiteral("%1 has no table %2").arg(m_file, QLatin1String(wanted)));
        Table table{text(find.get(), 0), {}, QStringLiteral("rowid")};
        const SqliteStatement info =
            prepareSqlite(m_db, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table.name)));
        int keys = 0;
        QString key;
        while (checkSqlite(m_db, sqlite3_step(info.get()), m_file) == SQLITE_ROW) {
            table.columns.append(text(info.get(), 1));
            if (sqlite3_column_int(info.get(), 5) != 0) {
                ++keys;
                key = text(info.get(), 1);
            }
        }
        if (keys == 1)
            table.key = key;
        return table;
    }

    QString column(const Table& table, const char* wanted) const {
        for (const QString& column : table.columns)
            if (column.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0)
                return column;
        fail(QStringLiteral("%1: table %2 has no column %3").arg(m_file, table.name, QLatin1String(wanted)));
    }

    // The first row of table whose column holds no number in range, as a message; empty when none.
    struct Rule {
        QString column;
        const char* range;
        const char* expected; // what the column must hold, in words
        double low;           // range's bounds, as numbers
        double high;
    };

    // Whether table is sound in one pass, where the checks below take three: every value of the
    // rules' columns a number in range (or none), the sums of sumColumns well within their limit,
    // and every transaction naming a client of clients by a whole number. Returns false at the first
    // doubt; the checks below then decide, as SQL compares, and name the row.
    bool soundInOnePass(const Table& table, const std::vector<Rule>& rules, const QStringList& sumColumns,
                        const QString& clientOfTrans, const Table& clients, const QString& clientId) const {
        std::vector<int> summed; // the rule of each sum column
        for (const QString& column : sumColumns) {
            const auto rule =
                std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.column == column; });
            if (rule == rules.end())
                return false;
            summed.push_back(int(rule - rules.begin()));
        }
        const std::optional<ClientNumbers> known = readClients(clients, clientId);
        if (!known)
            return false;
        QStringList selected;
        for (const Rule& rule : rules)
            selected.append(quoteIdentifier(rule.column));
        selected.append(quoteIdentifier(clientOfTrans));
        const SqliteStatement rows =
            prepareSqlite(m_db, QStringLiteral("SELECT %1 FROM %2")
                                    .arg(selected.join(QStringLiteral(", ")), quoteIdentifier(table.name)));
        const int clientColumn = int(rules.size());
        std::vector<double> sums(summed.size(), 0.0);
        std::vector<double> values(rules.size(), 0.0);
        sqlite3_int64 lastClient = 0;
        bool anyClient = false;
        while (checkSqlite(m_db, sqlite3_step(rows.get()), m_file) == SQLITE_ROW) {
            for (int i = 0; i < clientColumn; ++i) {
                switch (sqlite3_column_type(rows.get(), i)) {
                case SQLITE_NULL:
                    values[std::size_t(i)] = 0; // left out of ranges and sums, as SQL has it
                    continue;
                case SQLITE_INTEGER:
                case SQLITE_FLOAT: {
                    const double value = sqlite3_column_double(rows.get(), i);
                    if (!(value >= rules[std::size_t(i)].low && value <= rules[std::size_t(i)].high))
                        return false;
                    values[std::size_t(i)] = value;
                    break;
                }
                default:
                    return false;
                }
            }
            for (std::size_t s = 0; s < summed.size(); ++s)
                sums[s] += std::abs(values[std::size_t(summed[s])]);
            if (sqlite3_column_type(rows.get(), clientColumn) != SQLITE_INTEGER)
                return false;
            const sqlite3_int64 client = sqlite3_column_int64(rows.get(), clientColumn);
            if (!(anyClient && client == lastClient) && !known->contains(client))
                return false;
            lastClient = client;
            anyClient = true;
        }
        // Well within the limit, whatever the order of adding: near it, the SQL sums decide.
        return std::all_of(sums.begin(), sums.end(), [](double sum) { return sum <= 8e18; });
    }
    // With them, in the same pass over table, the sums of sumColumns as checkSums checks them.
    void checkValues(const Table& table, const std::vector<Rule>& rules,
                     const QStringList& sumColumns) const {
        // Numbers sort before text and text before binary data: when every column's least and
        // greatest values are numbers in range, so are all the others. One pass, cheap comparisons.
        QStringList bounds;
        for (const Rule& rule : rules) {
            for (const char* bound : {"min", "max"}) {
                const QString v =
                    QStringLiteral("%1(%2)").arg(QLatin1String(bound), quoteIdentifier(rule.column));
                bounds.append(QStringLiteral("(%1 IS NULL OR (typeof(%1) IN ('integer', 'real') AND %1 %2))")
                                  .arg(v, QLatin1String(rule.range)));
            }
        }
        const SqliteStatement quick = prepareSqlite(
            m_db, QStringLiteral("SELECT %1, %2 FROM %3")
                      .arg(bounds.join(QStringLiteral(" AND ")),
                           sumsInLimit(sumColumns).join(QStringLiteral(", ")), quoteIdentifier(table.name)));
        if (checkSqlite(m_db, sqlite3_step(quick.get()), m_file) == SQLITE_ROW &&
            sqlite3_column_int(quick.get(), 0) != 0) {
            for (int i = 0; i < sumColumns.size(); ++i)
                if (sqlite3_column_int(quick.get(), i + 1) == 0)
                    failSum(table, sumColumns[i]);
            return;
        }
        findBadValue(table, rules);
        checkSums(table, sumColumns);
    }

    // Refuses the first of columns whose amounts add up, without their signs, to more than any sum
    // may hold. One pass over the table for all of them.
    void checkSums(const Table& table, const QStringList& columns) const {
        const QStringList sums = sumsInLimit(columns);
        const SqliteStatement sum =
            prepareSqlite(m_db, QStringLiteral("SELECT %1 FROM %2")
                                    .arg(sums.join(QStringLiteral(", ")), quoteIdentifier(table.name)));
        if (checkSqlite(m_db, sqlite3_step(sum.get()), m_file) != SQLITE_ROW)
            return;
        for (int i = 0; i < columns.size(); ++i)
            if (sqlite3_column_int(sum.get(), i) == 0)
                failSum(table, columns[i]);
    }

    // Refuses a table in which two rows hold the same value of column: a join on it would count
    // the rows that name it twice. The message names the first row that repeats an earlier one.
    void checkUnique(const Table& table, const QString& column) const {
        const QString c = quoteIdentifier(column);
        const QString t = quoteIdentifier(table.name);
        const SqliteStatement quick =
            prepareSqlite(m_db, QStringLiteral("SELECT count(%1) = count(DISTINCT %1) FROM %2").arg(c, t));
        if (checkSqlite(m_db, sqlite3_step(quick.get()), m_file) == SQLITE_ROW &&
            sqlite3_column_int(quick.get(), 0) != 0)
            return;
        const SqliteStatement find = prepareSqlite(
            m_db, QStringLiteral("SELECT k, v FROM (SELECT rowid AS r, %1 AS k, %2 AS v, row_number() OVER "
                                 "(PARTITION BY %2 ORDER BY rowid) AS n FROM %3 WHERE %2 IS NOT NULL) "
                                 "WHERE n = 2 ORDER BY r LIMIT 1")
                      .arg(quoteIdentifier(table.key), c, t));
        if (checkSqlite(m_db, sqlite3_step(find.get()), m_file) != SQLITE_ROW)
            return;
        fail(QStringLiteral("%1: %2.%3 must not repeat, but %4 holds %5 as an earlier row does")
                 .arg(m_file, table.name, column, rowName(table, find.get()), text(find.get(), 1)));
    }

    // Refuses a transaction whose client is not in CLIENTS, or names none: a report would leave
    // it out of its rows while its totals line counts it.
    void checkClients(const Table& trans, const QString& clientOfTrans, const Table& clients,
                      const QString& clientId) const {
        if (everyClientKnown(trans, clientOfTrans, clients, clientId))
            return;
        const SqliteStatement find = prepareSqlite(
            m_db,
            QStringLiteral("SELECT t.%1, t.%2 FROM %3 AS t LEFT JOIN %4 AS c ON c.%5 = t.%2 "
                           "WHERE c.%5 IS NULL LIMIT 1")
                .arg(quoteIdentifier(trans.key), quoteIdentifier(clientOfTrans), quoteIdentifier(trans.name),
                     quoteIdentifier(clients.name), quoteIdentifier(clientId)));
        if (checkSqlite(m_db, sqlite3_step(find.get()), m_file) != SQLITE_ROW)
            return;
        const QString value = sqlite3_column_type(find.get(), 1) == SQLITE_NULL ? QStringLiteral("no value")
                                                                                : text(find.get(), 1);
        fail(QStringLiteral("%1: %2.%3 must name a client of %4, but %5 holds %6")
                 .arg(m_file, trans.name, clientOfTrans, clients.name, rowName(trans, find.get()), value));
    }

private:
    // Some value breaks a rule: names the first row that holds one.
    void findBadValue(const Table& table, const std::vector<Rule>& rules) const {
        QStringList conditions;
        QStringList selected{quoteIdentifier(table.key)};
        for (const Rule& rule : rules) {
            const QString c = quoteIdentifier(rule.column);
            conditions.append(
                QStringLiteral("(%1 IS NOT NULL AND NOT (typeof(%1) IN ('integer', 'real') AND %1 %2))")
                    .arg(c, QLatin1String(rule.range)));
            selected.append(c);
        }
        const SqliteStatement find =
            prepareSqlite(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1")
                                    .arg(selected.join(QStringLiteral(", ")), quoteIdentifier(table.name),
                                         conditions.join(QStringLiteral(" OR "))));
        if (checkSqlite(m_db, sqlite3_step(find.get()), m_file) != SQLITE_ROW)
            return;
        const QString key = rowName(table, find.get());
        for (std::size_t i = 0; i < rules.size(); ++i) {
            const int column = int(i) + 1;
            const QString value = describe(find.get(), column, rules[i]);
            if (!value.isEmpty())
                fail(QStringLiteral("%1: %2.%3 must hold %4, but %5 holds %6")
                         .arg(m_file, table.name, rules[i].column, QLatin1String(rules[i].expected), key,
                              value));
        }
    }

    // For each of columns, whether its amounts add up, without their signs, to no more than any sum
    // may hold: one SQL expression each.
    static QStringList sumsInLimit(const QStringList& columns) {
        QStringList sums;
        for (const QString& column : columns)
            sums.append(QStringLiteral("total(abs(%1 + 0.0)) <= %2")
                            .arg(quoteIdentifier(column), QLatin1String(kSumLimit)));
        return sums;
    }

    [[noreturn]] void failSum(const Table& table, const QString& column) const {
        fail(QStringLiteral("%1: the amounts of %2.%3 add up to more than a report can show")
                 .arg(m_file, table.name, column));
    }

    // Whether every transaction names a client, found without a join: the clients' numbers are read
    // into a set and the transactions' checked against it in one pass, which costs a tenth of looking
    // each up in CLIENTS. Only whole numbers are compared so; any other value (or a missing client)
    // gives false, and the join, which compares as SQL does, decides and names the row.
    bool everyClientKnown(const Table& trans, const QString& clientOfTrans, const Table& clients,
                          const QString& clientId) const {
        const std::optional<ClientNumbers> known = readClients(clients, clientId);
        if (!known)
            return false;
        const SqliteStatement named =
            prepareSqlite(m_db, QStringLiteral("SELECT %1 FROM %2")
                                    .arg(quoteIdentifier(clientOfTrans), quoteIdentifier(trans.name)));
        sqlite3_int64 last = 0;
        bool any = false;
        while (checkSqlite(m_db, sqlite3_step(named.get()), m_file) == SQLITE_ROW) {
            if (sqlite3_column_type(named.get(), 0) != SQLITE_INTEGER)
                return false;
            const sqlite3_int64 id = sqlite3_column_int64(named.get(), 0);
            if (any && id == last) // a client's transactions often follow one another
                continue;
            if (!known->contains(id))
                return false;
            last = id;
            any = true;
        }
        return true;
    }

    // The clients' numbers; none when one is not a whole number.
    std::optional<ClientNumbers> readClients(const Table& clients, const QString& clientId) const {
        const SqliteStatement ids =
            prepareSqlite(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL")
                                    .arg(quoteIdentifier(clientId), quoteIdentifier(clients.name)));
        std::vector<sqlite3_int64> numbers;
        while (checkSqlite(m_db, sqlite3_step(ids.get()), m_file) == SQLITE_ROW) {
            if (sqlite3_column_type(ids.get(), 0) != SQLITE_INTEGER)
                return std::nullopt;
            numbers.push_back(sqlite3_column_int64(ids.get(), 0));
        }
        return ClientNumbers(std::move(numbers));
    }

    // The row whose key is in the first column of row, in words.
    static QString rowName(const Table& table, sqlite3_stmt* row) {
        return table.key == QLatin1String("rowid")
                   ? QStringLiteral("row %1").arg(text(row, 0))
                   : QStringLiteral("the row with %1 %2").arg(table.key, text(row, 0));
    }

    // The value in words when it breaks the rule; empty when it keeps it.
    QString describe(sqlite3_stmt* row, int column, const Rule& rule) const {
        switch (sqlite3_column_type(row, column)) {
        case SQLITE_NULL: // no value: left out of sums and comparisons, as SQL has it
            return {};
        case SQLITE_TEXT: {
            QString value = text(row, column);
            for (QChar& c : value)
                if (!c.isPrint())
                    c = QLatin1Char('?');
            constexpr int longest = 40;
            if (value.size() > longest)
                value = value.left(longest) + QStringLiteral("...");
            return QStringLiteral("the text '%1'").arg(value);
        }
        case SQLITE_BLOB:
            return QStringLiteral("binary data");
        default:
            break;
        }
        // A number: in range unless the same test says otherwise.
        const SqliteStatement test =
            prepareSqlite(m_db, QStringLiteral("SELECT ?1 %1").arg(QLatin1String(rule.range)));
        sqlite3_bind_value(test.get(), 1, sqlite3_column_value(row, column));
        checkSqlite(m_db, sqlite3_step(test.get()), m_file);
        if (sqlite3_column_int(test.get(), 0) != 0)
            return {};
        const double number = sqlite3_column_double(row, column);
        if (std::isinf(number))
            return number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        return QString::number(number, 'g', 15);
    }

    [[noreturn]] void fail(const QString& message) const { throw DbError(message); }

    sqlite3* m_db;
    QString m_file;
};

} // namespace

const TablesRead& billingTablesRead() {
    static const TablesRead tables = [] {
        TablesRead read;
        for (const BillingColumns& wanted : kBillingColumns) {
            const QString table = QString::fromLatin1(wanted.table);
            QStringList columns;
            // The category query selects every column of INEXTB (a table of a few rows): it is read whole.
            if (table != QLatin1String("INEXTB"))
                for (const char* column : wanted.columns)
                    columns << QString::fromLatin1(column);
            read.push_back({table, columns});
        }
        return read;
    }();
    return tables;
}

RowCheck checkBillingSnapshot(FileSnapshot& snapshot, const QString& fileName) {
    const Checker checker(snapshot.database(), fileName);
    std::vector<Table> tables;
    for (const BillingColumns& wanted : kBillingColumns) {
        Table table = checker.table(wanted.table);
        for (const char* column : wanted.columns)
            checker.column(table, column);
        tables.push_back(std::move(table));
    }
    const Table& trans = tables[1];
    const QString date = checker.column(trans, "DATE");
    snapshot.addDateColumn(trans.name, date);
    const Table& clients = tables[0];
    const Table& categories = tables[2];
    return [=, due = checker.column(trans, "Total Amount Due"), paid = checker.column(trans, "Amount Paid"),
            clientId = checker.column(clients, "ClientID"), clientOfTrans = checker.column(trans, "CLIENTID"),
            productCode = checker.column(categories, "ProductCode")](sqlite3* view) {
        const Checker rows(view, fileName);
        const std::vector<Checker::Rule> rules = {{date, kDateRange, "dates", kDateLow, kDateHigh},
                                                  {due, kAmountRange, "amounts", kAmountLow, kAmountHigh},
                                                  {paid, kAmountRange, "amounts", kAmountLow, kAmountHigh}};
        const bool sound = rows.soundInOnePass(trans, rules, {due, paid}, clientOfTrans, clients, clientId);
        if (!sound)
            rows.checkValues(trans, rules, {due, paid});
        rows.checkUnique(clients, clientId);
        rows.checkUnique(categories, productCode);
        if (!sound)
            rows.checkClients(trans, clientOfTrans, clients, clientId);
    };
}

} // namespace yvo::db
