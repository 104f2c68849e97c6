/*
 * Builds the links of the Summary, Detailed and Open Invoices reports' rows. Each factory makes a
 * Links subclass that walks the report's query once, copying the fields a link needs into a vector
 * indexed by the row's place in the query, and keeps the choice and the snapshot. description()
 * builds a row's text from those copies alone. follow() looks up client and product codes with
 * short queries on dmYVO's connection, under a SnapshotScope on the kept snapshot, then passes
 * them and the same snapshot to a LinkCommands callback.
 */
#include "app/ReportLinks.h"

#include "data/TransactionsQuery.h"
#include "data/YVODataModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/report/RowLinks.h"
#include "reports/RptDetailForm.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace yvo::app {

namespace {

using Text = std::optional<QString>; // a stored text; none for a null

// Keeps a stored null apart from a stored text, so bind() can clear a parameter instead of setting
// one.
Text textOf(const db::Field& value) {
    return value.isNull() ? std::nullopt : Text(value.asString());
}

// A missing value clears the parameter, so the look-up's SQL compares against null rather than
// against a text.
void bind(db::Query& query, const QString& name, const Text& value) {
    if (value)
        query.parameterByName(name).setValue(*value);
    else
        query.parameterByName(name).clear();
}

// The first column of every row of a look-up on the command's snapshot.
std::vector<qint32> codes(const QStringList& sql, const std::vector<std::pair<QString, Text>>& parameters) {
    // The query reads through dmYVO's ADOC connection, so it sees whatever SnapshotScope is open
    // on that connection; every caller here opens one around its look-ups.
    db::Query query(QStringLiteral("QRowLink"), *dmYVO->ADOC);
    query.sql().assign(sql);
    for (const auto& [name, value] : parameters)
        bind(query, name, value);
    query.open();
    std::vector<qint32> result;
    // Takes column 0 of each row as an integer; no match gives an empty vector.
    for (; !query.eof(); query.next())
        result.push_back(query.field(0).asInteger());
    return result;
}

// Binds all three names, nulls included, and returns every matching client code, so several
// clients sharing the names come back together.
std::vector<qint32> clientsNamed(const Text& first, const Text& last, const Text& company) {
    return codes(data::kClientsNamedSql, {{QStringLiteral("FIRST"), first},
                                          {QStringLiteral("LAST"), last},
                                          {QStringLiteral("COMPANY"), company}});
}

// The product codes of a category's description (of one type when given), of those ticked when given.
std::vector<qint32> codesOf(const Text& category, const Text& type, const ReportChoice* choice) {
    std::vector<qint32> found =
        type ? codes(data::kCodesOfTypedCategorySql,
                     {{QStringLiteral("CATEGORY"), category}, {QStringLiteral("TYPE"), type}})
             : codes(data::kCodesOfCategorySql, {{QStringLiteral("CATEGORY"), category}});
    // With no choice, every code of the category is kept.
    if (!choice)
        return found;
    // Keeps found codes that are ticked in the choice, once each, in found order. For example,
    // found {3, 5}, productCodes {5, 3, 5} and ticked {true, false, true} give {5}: code 3 matches
    // only the unticked entry, and the second 5 is already kept.
    std::vector<qint32> ticked;
    for (const qint32 code : found)
        for (std::size_t i = 0; i < choice->ticked.size() && i < choice->productCodes.size(); ++i)
            if (choice->ticked[i] && choice->productCodes[i] == code &&
                std::find(ticked.begin(), ticked.end(), code) == ticked.end())
                ticked.push_back(code);
    return ticked;
}

// Links kept per row of one run: Row is what a row is about, follow() what its link does.
template <class Row> class Links : public report::RowLinks {
public:
    Links(const LinkCommands& commands, SnapshotPtr snapshot)
        : m_commands(commands), m_snapshot(std::move(snapshot)) {}

    // Negative rows and rows past the last one have no link.
    bool has(int row) const override { return row >= 0 && std::size_t(row) < m_rows.size(); }

protected:
    // Callers pass only rows that has() accepts; at() throws std::out_of_range otherwise.
    const Row& at(int row) const { return m_rows.at(std::size_t(row)); }

    LinkCommands m_commands;
    SnapshotPtr m_snapshot;
    std::vector<Row> m_rows;

    // read takes the query's current row; it finds its fields before the walk, not once a row.
    template <class Read> void readRows(db::Query& query, Read read) {
        // first() rewinds the query, so row n is the query's nth record. The walk leaves the
        // cursor past the last record.
        m_rows.reserve(std::size_t(query.recordCount()));
        for (query.first(); !query.eof(); query.next())
            m_rows.push_back(read());
    }
};

struct SummaryRow {
    Text category;
    Text type;
};

class SummaryLinks final : public Links<SummaryRow> {
public:
    SummaryLinks(const LinkCommands& commands, db::Query& summary, const ReportChoice& choice,
                 SnapshotPtr snapshot)
        : Links(commands, std::move(snapshot)), m_choice(choice) {
        // The fields are looked up once, before the walk; the lambda reads their current values on
        // each record.
        const db::Field& category = summary.fieldByName(u"Category");
        const db::Field& type = summary.fieldByName(u"TYPE");
        readRows(summary, [&] { return SummaryRow{textOf(category), textOf(type)}; });
    }
    QString description(int row) const override {
        return QStringLiteral("Open the Detailed Report of %1 alone, %2")
            .arg(at(row).category.value_or(QString()), dateRangeText(m_choice.start, m_choice.end));
    }
    void follow(int row) override {
        // Same dates as this report; its codes and ticks are filled below.
        ReportChoice alone{m_choice.start, m_choice.end, {}, {}};
        {
            // The scope closes before the command runs; the command receives the snapshot itself.
            const db::SnapshotScope scope(*dmYVO->ADOC, m_snapshot);
            alone.productCodes = codesOf(at(row).category, at(row).type, &m_choice);
        }
        // Every found code is ticked, so the Detailed report covers exactly this row's category.
        alone.ticked.assign(alone.productCodes.size(), true);
        m_commands.detailedReport(alone, m_snapshot);
    }

private:
    ReportChoice m_choice;
};

struct ClientRow {
    Text category;
    Text first, last, company;
    bool firstCoded = false, lastCoded = false, companyCoded = false;
};

class DetailedLinks final : public Links<ClientRow> {
public:
    DetailedLinks(const LinkCommands& commands, db::Query& detail, const ReportChoice& choice,
                  SnapshotPtr snapshot)
        : Links(commands, std::move(snapshot)), m_choice(choice) {
        // Column names are spelled as the Detailed query returns them.
        const db::Field& category = detail.fieldByName(u"Catagory");
        const db::Field& first = detail.fieldByName(u"FirstName");
        const db::Field& last = detail.fieldByName(u"LastName");
        const db::Field& company = detail.fieldByName(u"company");
        const db::Field& firstCoded = detail.fieldByName(u"FNUM");
        const db::Field& lastCoded = detail.fieldByName(u"LNUM");
        const db::Field& companyCoded = detail.fieldByName(u"CNUM");
        readRows(detail, [&] {
            return ClientRow{textOf(category),        textOf(first),          textOf(last),
                             textOf(company),         firstCoded.asBoolean(), lastCoded.asBoolean(),
                             companyCoded.asBoolean()};
        });
    }
    QString description(int row) const override {
        const ClientRow& r = at(row);
        QString first = r.first.value_or(QString()), last = r.last.value_or(QString()),
                company = r.company.value_or(QString());
        // The coded flags change only the displayed names; follow() looks clients up by the names
        // as stored.
        if (r.firstCoded)
            RestoreLeadingDigit(first);
        if (r.lastCoded)
            RestoreLeadingDigit(last);
        if (r.companyCoded)
            RestoreLeadingDigit(company);
        return QStringLiteral("Open the transactions of %1 in %2, %3")
            .arg(clientName(first, last, company), r.category.value_or(QString()),
                 dateRangeText(m_choice.start, m_choice.end));
    }
    void follow(int row) override {
        const ClientRow& r = at(row);
        // Clients and product codes are filled below; the dates come from the Detailed run.
        TransactionsChoice list{{}, {}, m_choice.start, m_choice.end};
        {
            const db::SnapshotScope scope(*dmYVO->ADOC, m_snapshot);
            list.clients = clientsNamed(r.first, r.last, r.company);
            // No type filter here; the codes are limited to those ticked in the Detailed run.
            list.productCodes = codesOf(r.category, std::nullopt, &m_choice);
        }
        m_commands.transactions(list, m_snapshot);
    }

private:
    ReportChoice m_choice;
};

class OpenInvoiceLinks final : public Links<ClientRow> {
public:
    OpenInvoiceLinks(const LinkCommands& commands, db::Query& openAccount, SnapshotPtr snapshot)
        : Links(commands, std::move(snapshot)) {
        const db::Field& category = openAccount.fieldByName(u"category");
        const db::Field& first = openAccount.fieldByName(u"first name");
        const db::Field& last = openAccount.fieldByName(u"last name");
        const db::Field& company = openAccount.fieldByName(u"company");
        readRows(openAccount, [&] {
            // The coded flags stay false, so description() shows the names as stored.
            return ClientRow{textOf(category), textOf(first), textOf(last), textOf(company)};
        });
    }
    QString description(int row) const override {
        const ClientRow& r = at(row);
        return QStringLiteral("Open the transactions of %1 in %2, all dates")
            .arg(clientName(r.first.value_or(QString()), r.last.value_or(QString()),
                            r.company.value_or(QString())),
                 r.category.value_or(QString()));
    }
    void follow(int row) override {
        const ClientRow& r = at(row);
        // The dates stay default-constructed, matching the "all dates" text of description().
        TransactionsChoice list;
        {
            const db::SnapshotScope scope(*dmYVO->ADOC, m_snapshot);
            list.clients = clientsNamed(r.first, r.last, r.company);
            // Without a choice, every code of the category is listed, as Open Invoices has no
            // ticked categories.
            list.productCodes = codesOf(r.category, std::nullopt, nullptr);
        }
        m_commands.transactions(list, m_snapshot);
    }
};

} // namespace

// The returned links must be built while the query holds the rows the report is about to lay out,
// since row numbers are query positions.
std::shared_ptr<report::RowLinks> summaryLinks(const LinkCommands& commands, db::Query& summary,
                                               const ReportChoice& choice, SnapshotPtr snapshot) {
    return std::make_shared<SummaryLinks>(commands, summary, choice, std::move(snapshot));
}

std::shared_ptr<report::RowLinks> detailedLinks(const LinkCommands& commands, db::Query& detail,
                                                const ReportChoice& choice, SnapshotPtr snapshot) {
    return std::make_shared<DetailedLinks>(commands, detail, choice, std::move(snapshot));
}

std::shared_ptr<report::RowLinks> openInvoiceLinks(const LinkCommands& commands, db::Query& openAccount,
                                                   SnapshotPtr snapshot) {
    return std::make_shared<OpenInvoiceLinks>(commands, openAccount, std::move(snapshot));
}

} // namespace yvo::app
