/*
 * Builds a demo billing file that depends only on its options, and writes it by a fixed sequence
 * of steps. writeDemoDatabase checks the counts and that the output does not exist, then creates
 * an empty temporary file beside the output. writeContents fills that file in one transaction: the
 * schema, the fixed categories, the clients, the transactions sorted by time, and then the report
 * indexes. The temporary file then takes the output's name. One Random stream is passed through
 * the client and transaction writers in a fixed order, so moving, adding or removing any draw
 * changes every later value for the same seed.
 */
#include "tools/yvo-demo-db/DemoDatabase.h"

#include "data/Schema.h"
#include "platform/text/SerialDate.h"
#include "tools/yvo-demo-db/TemporaryFile.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace yvo::demo {

namespace {

// ---- Randomness -----------------------------------------------------------------------------------

// splitmix64: tiny, fast, and the same numbers everywhere (unlike the standard distributions).
class Random {
public:
    // The seed is used as the starting state as given; each next() adds a fixed step to the state
    // and mixes the sum, so equal seeds give equal sequences.
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, bound), bound > 0, without the bias of a bare modulo.
    std::uint64_t below(std::uint64_t bound) {
        // In unsigned arithmetic 0 - bound is 2^64 - bound, so threshold is 2^64 mod bound.
        // Rejecting draws below it leaves a count of accepted values that is a multiple of bound,
        // and every remainder is then equally likely. For example, with bound 3 the threshold is
        // 1, so only a draw of 0 is retried. bound must be positive, because the modulo divides by
        // it.
        const std::uint64_t threshold = (0 - bound) % bound;
        for (;;) {
            const std::uint64_t r = next();
            if (r >= threshold)
                return r % bound;
        }
    }

    // Uniform in [low, high].
    int between(int low, int high) {
        // high must not be below low. For example, between(20, 40) calls below(21) and returns 20
        // plus 0..20, with both ends included.
        return low + static_cast<int>(below(static_cast<std::uint64_t>(high - low) + 1));
    }

    // True with the given chance in percent.
    bool percent(int chance) { return below(100) < static_cast<std::uint64_t>(chance); }

    // Each element has the same chance; N comes from the array type, so the index is always in
    // range.
    template <typename T, std::size_t N> const T& pick(const std::array<T, N>& items) {
        return items[below(N)];
    }

private:
    std::uint64_t m_state;
};

// Picks an index with chances proportional to its weight.
class WeightedChoice {
public:
    // m_cumulative holds running totals. An entry with weight 0 repeats the previous total and is
    // never picked; at least one positive weight must be added before pick() is called.
    void add(int weight) {
        m_total += static_cast<std::uint64_t>(weight);
        m_cumulative.push_back(m_total);
    }
    // upper_bound finds the first running total above r. For example, with weights 6, 5 and 2 the
    // totals are 6, 11 and 13: r = 0..5 gives index 0, r = 6..10 gives index 1, and r = 11..12
    // gives index 2.
    std::size_t pick(Random& random) const {
        const std::uint64_t r = random.below(m_total);
        return static_cast<std::size_t>(std::upper_bound(m_cumulative.begin(), m_cumulative.end(), r) -
                                        m_cumulative.begin());
    }

private:
    std::vector<std::uint64_t> m_cumulative;
    std::uint64_t m_total = 0;
};

// ---- What the studio's books hold -------------------------------------------------------------------

struct Category {
    // Written unchanged into ProductCode, and also into each transaction of the category.
    int code;
    const char* description;
    const char* type;
    int weight; // how often it is booked
    // Amounts in cents: low + k * step up to high; hourly work is billed instead as low to high
    // quarter hours at one of the hourly rates.
    bool hourly;
    // low and high are inclusive. For an amount that is not hourly, step must be positive, and
    // high is reached only when step divides high - low. For hourly work, step is not read.
    int low;
    int high;
    int step;
};

// The weights add up to 99, so on average 18 of every 99 transactions are Consulting Fees. Rent
// has low equal to high and always gets one amount. Equipment Leasing's step covers its whole
// range, so it gets only 28900 or 41250.
constexpr std::array<Category, 15> kCategories{{
    {101, "Consulting Fees", "IN", 18, true, 2, 160, 0},
    {102, "Design Work", "IN", 16, true, 4, 240, 0},
    {105, "Website Maintenance", "IN", 10, false, 7500, 45000, 2500},
    {110, "Workshops & Training", "IN", 4, false, 40000, 320000, 5000},
    {120, "Monthly Retainers", "IN", 8, false, 50000, 150000, 25000},
    {150, "Print Production", "IN", 5, false, 12000, 240000, 1},
    {-1, "Late Payment Fees", "IN", 2, false, 1500, 9500, 500},
    {201, "Rent", "EX", 3, false, 185000, 185000, 1},
    {204, "Utilities", "EX", 4, false, 8500, 42000, 1},
    {210, "Software Subscriptions", "EX", 6, false, 999, 29900, 100},
    {215, "Travel", "EX", 5, false, 3500, 185000, 1},
    {230, "Meals & Entertainment", "EX", 5, false, 1800, 24000, 1},
    {240, "Office Supplies", "EX", 5, false, 650, 38000, 1},
    {260, "Subcontractors", "EX", 6, true, 8, 200, 0},
    {2147483000, "Equipment Leasing", "EX", 2, false, 28900, 41250, 12350},
}};

// Each hourly transaction draws one rate of its own, independent of its client.
constexpr std::array<int, 5> kHourlyRatesCents{8500, 9500, 11000, 12500, 15000};

constexpr std::array<const char*, 40> kFirstNames{
    "Olivia", "Liam",   "Emma",   "Noah",   "Ava",    "Ethan",    "Sophia", "Mason",   "Isabella", "Lucas",
    "Mia",    "Logan",  "Amelia", "James",  "Harper", "Benjamin", "Evelyn", "Henry",   "Abigail",  "Daniel",
    "Grace",  "Samuel", "Chloé",  "David",  "Nora",   "Owen",     "Lily",   "Gabriel", "Hannah",   "Julian",
    "Zoe",    "Aaron",  "Leah",   "Marcus", "Priya",  "Wei",      "Sofia",  "José",    "Aisha",    "Søren"};

constexpr std::array<const char*, 50> kLastNames{
    "Anderson", "Baker",     "Chen",       "Dawson",  "Ellis",     "Fischer", "Garcia",    "Hughes",
    "Ibarra",   "Jensen",    "Kowalski",   "Lambert", "Morales",   "Nguyen",  "O'Brien",   "Patel",
    "Quinn",    "Reyes",     "Schmidt",    "Turner",  "Underwood", "Vasquez", "Walsh",     "Xu",
    "Young",    "Zimmerman", "Bennett",    "Carter",  "Duarte",    "Foster",  "Gallagher", "Holloway",
    "Kapoor",   "Lindqvist", "McAllister", "Novak",   "Okafor",    "Parker",  "Rossi",     "Sullivan",
    "Thompson", "Vogel",     "Whitaker",   "Brooks",  "Castillo",  "Delgado", "Fontaine",  "Hartmann",
    "Moreau",   "Müller"};

constexpr std::array<const char*, 20> kCompanyWords{
    "Bluebird",  "Cedar",   "Harbor",    "Maple Street", "Northwind",  "Silverline", "Copper Kettle",
    "Greenleaf", "Summit",  "Riverside", "Lighthouse",   "Oak & Iron", "Brightside", "Evergreen",
    "Red Barn",  "Granite", "Juniper",   "Willow",       "Sunset",     "Pinecrest"};

constexpr std::array<const char*, 20> kCompanyKinds{
    "Bakery",          "Dental Care",      "Architects", "Yoga Studio",       "Landscaping",
    "Coffee Roasters", "Law Office",       "Realty",     "Veterinary Clinic", "Books",
    "Brewing Co.",     "Fitness",          "Florist",    "Auto Repair",       "Photography",
    "Catering",        "Consulting Group", "Pharmacy",   "Hardware",          "Interiors"};

// The suffixes are appended as they stand, which is why each one starts with its own separator.
constexpr std::array<const char*, 3> kCompanySuffixes{" LLC", " Inc.", " & Co."};

struct Client {
    std::string firstName;
    std::string lastName;
    std::optional<std::string> company;
    // Relative to the other clients' weights; it sets how often writeTransactions picks this
    // client.
    int weight; // how busy the client is
};

// Clients whose names begin with a digit, which the writing application stores coded.
std::vector<Client> showcaseClients() {
    // These take ClientIDs 1 to 6. Each one has a digit at the start of a different field: a
    // company for CNUM, "4th Grade" as a first name for FNUM, and "3 Rivers Hotel" as a last name
    // for LNUM. All of them go through codeLeadingDigit.
    return {
        {"Margaret", "Hollis", "1st Avenue Books", 6},   {"Dev", "Raman", "7 Oaks Dental", 5},
        {"4th Grade", "Class Fund", std::nullopt, 2},    {"Front Desk", "3 Rivers Hotel", std::nullopt, 4},
        {"Rick", "Dunbar", "0 to 60 Auto Detailing", 3}, {"Tess", "Marlowe", "9 Lives Animal Rescue", 3},
    };
}

// The draws happen in a fixed order: first name, last name, whether there is a company, its form
// and parts, the suffix, and the weight.
Client randomClient(Random& random) {
    Client client;
    client.firstName = random.pick(kFirstNames);
    client.lastName = random.pick(kLastNames);
    // About three clients in four get a company.
    if (!random.percent(25)) {
        std::string company;
        switch (random.below(3)) {
        case 0:
            company = std::string(random.pick(kCompanyWords)) + " " + random.pick(kCompanyKinds);
            break;
        case 1:
            company = client.lastName + " " + random.pick(kCompanyKinds);
            break;
        default:
            company = client.lastName + " & " + random.pick(kLastNames);
            break;
        }
        if (random.percent(30))
            company += random.pick(kCompanySuffixes);
        client.company = std::move(company);
    }
    // About one client in ten is busy, with a weight of 20 to 40 against 1 to 8 for the others, so
    // a few clients carry a large share of the transactions.
    client.weight = random.percent(10) ? random.between(20, 40) : random.between(1, 8);
    return client;
}

// The writing application stores a leading digit d as the Windows-1252 character 161 + d
// (U+00A1 to U+00AA) and sets the name's flag.
std::pair<std::string, bool> codeLeadingDigit(const std::string& name) {
    // An empty name, or one that starts with anything other than a digit, is returned unchanged
    // with the flag false.
    if (name.empty() || name.front() < '0' || name.front() > '9')
        return {name, false};
    // In UTF-8, the code points U+00A1 to U+00AA are the byte 0xC2 followed by 0xA1 + d. For
    // example, "7 Oaks Dental" starts with 0xC2 0xA8, and then the rest follows.
    std::string coded = "\xC2";
    coded += static_cast<char>(0xA1 + (name.front() - '0'));
    // Only the first character is coded; any later digits stay as they are.
    coded.append(name, 1);
    return {coded, true};
}

int amountCents(const Category& category, Random& random) {
    if (category.hourly) {
        // For example, 6 quarter hours at 11000 cents an hour come to 6 * 11000 / 4 = 16500 cents.
        // Integer division drops any fraction of a cent.
        const int quarterHours = random.between(category.low, category.high);
        return quarterHours * random.pick(kHourlyRatesCents) / 4;
    }
    // Website Maintenance has (45000 - 7500) / 2500 = 15 steps, so it gets 7500, 10000 and so on
    // up to 45000. A step that does not divide the range stops at the last whole step below high.
    const int steps = (category.high - category.low) / category.step;
    return category.low + random.between(0, steps) * category.step;
}

// Most bills are paid in full; some invoices stay open, partly paid or not at all.
int paidCents(const Category& category, int dueCents, Random& random) {
    const bool income = std::string_view(category.type) == "IN";
    const int roll = random.between(0, 99);
    // For income, rolls 0 to 8 are unpaid and 9 to 15 are partly paid; for expenses, 2 rolls of
    // each kind. Every other roll is paid in full.
    const int unpaid = income ? 9 : 2;
    const int partly = income ? 7 : 2;
    if (roll < unpaid)
        return 0;
    // Needs dueCents > 1 so that the range 1..due-1 is not empty. The payment is 20% to 80% of the
    // whole dollars due; for example, 12345 cents with 50 gives 123 * 50 = 6150. Below 100 cents
    // the product is 0, and the clamp raises it to 1.
    if (roll < unpaid + partly && dueCents > 1)
        return std::clamp(dueCents / 100 * random.between(20, 80), 1, dueCents - 1);
    return dueCents;
}

// ---- SQLite ---------------------------------------------------------------------------------------

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// SQLITE_ROW and SQLITE_DONE count as success, so the result of a step can be checked directly.
// Any other code throws with the connection's latest error message.
void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db));
}

void execute(sqlite3* db, const char* sql) {
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

// When preparing fails, check throws before the unique_ptr is made. When it succeeds, the returned
// Statement finalizes the statement.
Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    check(db, sqlite3_prepare_v2(db, sql, -1, &raw, nullptr));
    return Statement(raw);
}

void bindText(sqlite3* db, sqlite3_stmt* statement, int index, const std::optional<std::string>& text) {
    if (text)
        check(db, sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                                    SQLITE_TRANSIENT));
    else
        check(db, sqlite3_bind_null(statement, index));
}

// The reset lets one prepared INSERT write many rows. Bindings stay until they are rebound, and
// each writer rebinds every parameter before each step.
void stepAndReset(sqlite3* db, sqlite3_stmt* statement) {
    check(db, sqlite3_step(statement));
    check(db, sqlite3_reset(statement));
}

// ---- Writing ----------------------------------------------------------------------------------------

void writeCategories(sqlite3* db) {
    const Statement insert =
        prepare(db, "INSERT INTO INEXTB (ProductCode, DESCRIPTION, TYPE) VALUES (?, ?, ?)");
    for (const Category& category : kCategories) {
        check(db, sqlite3_bind_int(insert.get(), 1, category.code));
        // SQLITE_STATIC is enough here, because the descriptions and types are string literals
        // that live as long as the program.
        check(db, sqlite3_bind_text(insert.get(), 2, category.description, -1, SQLITE_STATIC));
        check(db, sqlite3_bind_text(insert.get(), 3, category.type, -1, SQLITE_STATIC));
        stepAndReset(db, insert.get());
    }
}

// Writes the clients and returns the chance of each (in ClientID order) to appear on a transaction.
WeightedChoice writeClients(sqlite3* db, int count, Random& random) {
    const Statement insert =
        prepare(db, "INSERT INTO CLIENTS (ClientID, [first name], [last name], company, CNUM, LNUM, FNUM) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)");
    const std::vector<Client> showcase = showcaseClients();
    WeightedChoice choice;
    for (int id = 1; id <= count; ++id) {
        const auto index = static_cast<std::size_t>(id - 1);
        // Random draws are used only for IDs after the showcase clients, and when count is below
        // six the rest of the showcase is skipped. Either way, the weights are added in ClientID
        // order.
        const Client client = index < showcase.size() ? showcase[index] : randomClient(random);
        const auto [firstName, fnum] = codeLeadingDigit(client.firstName);
        const auto [lastName, lnum] = codeLeadingDigit(client.lastName);
        std::optional<std::string> company;
        bool cnum = false;
        // A client without a company keeps a NULL company and CNUM 0.
        if (client.company)
            std::tie(company, cnum) = codeLeadingDigit(*client.company);

        check(db, sqlite3_bind_int(insert.get(), 1, id));
        bindText(db, insert.get(), 2, firstName);
        bindText(db, insert.get(), 3, lastName);
        bindText(db, insert.get(), 4, company);
        check(db, sqlite3_bind_int(insert.get(), 5, cnum ? 1 : 0));
        check(db, sqlite3_bind_int(insert.get(), 6, lnum ? 1 : 0));
        check(db, sqlite3_bind_int(insert.get(), 7, fnum ? 1 : 0));
        stepAndReset(db, insert.get());
        // The WeightedChoice index is id - 1, which is why writeTransactions adds 1 to the picked
        // index.
        choice.add(client.weight);
    }
    return choice;
}

// When each transaction happens, in order: mostly on weekdays, now and then with a time of day.
std::vector<double> transactionDates(int count, Random& random) {
    const QDate first(2025, 1, 1);
    const int days = static_cast<int>(first.daysTo(QDate(2026, 12, 31))) + 1;
    std::vector<std::pair<int, int>> moments; // day, second of the day
    moments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        int day = random.between(0, days - 1);
        // A weekend day is drawn again, once, with a chance of 80%. The second draw can also fall
        // on a weekend, so weekends are rarer but still occur.
        if (first.addDays(day).dayOfWeek() > 5 && random.percent(80))
            day = random.between(0, days - 1);
        // About 5% of transactions get a time from 8:00 to 18:59:59; the rest fall at midnight.
        const int second = random.percent(5) ? random.between(8 * 3600, 19 * 3600 - 1) : 0;
        moments.emplace_back(day, second);
    }
    // Pairs sort by day and then by second, so when TransIDs are given out in this order they rise
    // with time.
    std::sort(moments.begin(), moments.end());
    std::vector<double> serials;
    serials.reserve(moments.size());
    for (const auto& [day, second] : moments)
        serials.push_back(text::toSerialDate(first.addDays(day), QTime(0, 0).addSecs(second)));
    return serials;
}

void writeTransactions(sqlite3* db, int count, const WeightedChoice& clients, Random& random) {
    WeightedChoice categories;
    for (const Category& category : kCategories)
        categories.add(category.weight);
    const Statement insert = prepare(
        db, "INSERT INTO TRANS (TransID, CLIENTID, ProductCode, DATE, [Total Amount Due], [Amount Paid]) "
            "VALUES (?, ?, ?, ?, ?, ?)");
    // All the dates are drawn before any category, client or amount, and this fixes the order of
    // draws on the stream.
    const std::vector<double> dates = transactionDates(count, random);
    for (int i = 0; i < count; ++i) {
        const Category& category = kCategories[categories.pick(random)];
        // ClientIDs start at 1, while WeightedChoice indexes start at 0.
        const int clientId = static_cast<int>(clients.pick(random)) + 1;
        const int due = amountCents(category, random);
        const int paid = paidCents(category, due, random);
        check(db, sqlite3_bind_int(insert.get(), 1, i + 1));
        check(db, sqlite3_bind_int(insert.get(), 2, clientId));
        check(db, sqlite3_bind_int(insert.get(), 3, category.code));
        check(db, sqlite3_bind_double(insert.get(), 4, dates[static_cast<std::size_t>(i)]));
        // Amounts are computed in whole cents and stored as dollars, so due / 100.0 turns 16500
        // into 165.0.
        check(db, sqlite3_bind_double(insert.get(), 5, due / 100.0));
        check(db, sqlite3_bind_double(insert.get(), 6, paid / 100.0));
        stepAndReset(db, insert.get());
    }
}

void writeContents(const std::filesystem::path& file, const DemoOptions& options) {
    sqlite3* raw = nullptr;
    // There is no create flag, so the file must already exist. The TemporaryFile made it empty,
    // and SQLite writes a new database into a zero-length file.
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string() + ": " +
                                 (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    // The file is private until it is complete, so a rollback journal on disk buys nothing.
    execute(db.get(), "PRAGMA journal_mode = MEMORY");
    // A negative cache_size is a size in KiB, so this sets a cache of 64 MiB.
    execute(db.get(), "PRAGMA cache_size = -65536");
    // All rows go in under one transaction. If anything throws before COMMIT, the Database deleter
    // closes the connection with the work uncommitted, and the temporary file is removed by its
    // owner.
    execute(db.get(), "BEGIN");
    data::createBillingSchema(db.get());
    Random random(options.seed);
    writeCategories(db.get());
    const WeightedChoice clients = writeClients(db.get(), options.clients, random);
    writeTransactions(db.get(), options.transactions, clients, random);
    data::createReportIndexes(db.get()); // after the rows: one sort instead of a million inserts
    execute(db.get(), "COMMIT");
    // Closing here, rather than in the deleter, lets a failing close throw. Every statement was a
    // local of a writer that has already returned, so none is left open.
    check(db.get(), sqlite3_close(db.get()));
    static_cast<void>(db.release()); // closed just now
}

} // namespace

int demoCategoryCount() {
    return static_cast<int>(kCategories.size());
}

void writeDemoDatabase(const std::filesystem::path& out, const DemoOptions& options) {
    // These are the limits that DemoDatabase.h documents. They are checked before any file is
    // created.
    if (options.clients < 1 || options.clients > kMaxClients || options.transactions < 0 ||
        options.transactions > kMaxTransactions)
        throw std::invalid_argument("client or transaction count out of range");
    std::error_code error;
    // symlink_status also finds a dangling link. An error from the check is ignored: publishAs's
    // hard link refuses any existing name anyway, so this check only reports the problem before
    // the work starts.
    if (std::filesystem::exists(std::filesystem::symlink_status(out, error)))
        throw OutputExists(out.string() + " already exists; it is left as it is");
    // If writeContents throws, the TemporaryFile destructor removes the partial file. If it does
    // not, publishAs gives the file the final name.
    TemporaryFile temporary(out);
    writeContents(temporary.path(), options);
    temporary.publishAs(out);
}

} // namespace yvo::demo
