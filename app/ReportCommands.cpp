/*
 * Runs the main window's report commands. At construction it copies the SQL of the detail, summary
 * and income/expense totals queries. Each Detailed or Summary run rebuilds its query from that
 * copy with the user's dates and ticked categories, computes the net income line, fills the report
 * form's captions and kept command, and opens a preview. Row links in a preview call back through
 * linkCommands into detailedReport or transactions with the snapshot the pages were read from, and
 * a preview's Run Again comes back through canRunAgain and runAgain. Each of the four commands
 * returns at once while its own report is still generating.
 */
#include "app/ReportCommands.h"

#include "app/ReportPreparation.h"
#include "data/OpenAccountDataModule.h"
#include "data/TransactionsQuery.h"
#include "data/YVODataModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/export/Table.h"
#include "platform/report/PreviewHost.h"
#include "platform/report/Report.h"
#include "platform/report/ReportCommand.h"
#include "platform/report/RowLinks.h"
#include "platform/text/Regional.h"
#include "platform/text/StringList.h"
#include "reports/RptDetailForm.h"
#include "reports/RptOpenAccount.h"
#include "reports/RptSummaryForm.h"
#include "reports/RptTransactions.h"

#include <QFileInfo>
#include <algorithm>

namespace yvo::app {

namespace {

// The billing file a connection reads, as a saved report names it.
QString billingFileName(const db::Connection& connection) {
    // The name is the connection string's Data Source setting; canRunAgain compares it with the
    // name a preview kept.
    return db::Connection::settingValue(connection.connectionString(), QStringLiteral("Data Source"));
}

// The command names kept with a report's pages; canRunAgain accepts only these three, and runAgain
// chooses its command by them.
const QString kDetailed = QStringLiteral("detailed");
const QString kSummary = QStringLiteral("summary");
const QString kOpenInvoices = QStringLiteral("open-invoices");

// The command a Detailed or Summary run keeps with its pages: the dates and the ticked codes.
report::ReportCommand keptCommand(const QString& name, const ReportChoice& choice) {
    // Rows past the end of either vector are skipped. For example, ticks {true, false, true} with
    // codes {7, 9, 12} keep {7, 12}.
    report::ReportCommand command{name, choice.start, choice.end, {}};
    for (std::size_t row = 0; row < choice.ticked.size() && row < choice.productCodes.size(); ++row)
        if (choice.ticked[row])
            command.productCodes.push_back(choice.productCodes[row]);
    return command;
}

// Whether two names reach one file: links followed, or as written when one does not exist.
bool sameFile(const QString& a, const QString& b) {
    // canonicalFilePath is empty for a path that does not exist, so then both names are compared
    // as absolute paths.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    const QString canonicalB = QFileInfo(b).canonicalFilePath();
    if (!canonicalA.isEmpty() && !canonicalB.isEmpty())
        return canonicalA == canonicalB;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

QString paidDateText(const ReportChoice& choice) {
    return QStringLiteral("Paid date between ") + dateRangeText(choice.start, choice.end);
}

// The client's names of a query's current row as the Detailed report shows them.
QString shownClientName(db::Query& query) {
    // When the FNUM, LNUM or CNUM flag is set, the matching name goes through RestoreLeadingDigit
    // before the names are joined.
    QString first = query.fieldByName(u"FirstName").asString();
    QString last = query.fieldByName(u"LastName").asString();
    QString company = query.fieldByName(u"company").asString();
    if (query.fieldByName(u"FNUM").asBoolean())
        RestoreLeadingDigit(first);
    if (query.fieldByName(u"LNUM").asBoolean())
        RestoreLeadingDigit(last);
    if (query.fieldByName(u"CNUM").asBoolean())
        RestoreLeadingDigit(company);
    return clientName(first, last, company);
}

// The links of a report's rows for the length of its preview: they keep their snapshot alive, which
// the preview window keeps as long as it shows them, and no longer.
class LinksDuringPreview {
public:
    // make() reads every row of the report's query: it runs only for a host whose pages follow links.
    LinksDuringPreview(report::Report& report, const std::function<std::shared_ptr<report::RowLinks>()>& make)
        : m_report(report) {
        // When the host does not follow links, make() never runs, so its read of every row is
        // skipped.
        if (report::previewHost().followsRowLinks())
            m_report.links = make();
    }
    // Runs when the command returns after report::preview, so the report object holds no links
    // between runs.
    ~LinksDuringPreview() { m_report.links.reset(); }
    LinksDuringPreview(const LinksDuringPreview&) = delete;
    LinksDuringPreview& operator=(const LinksDuringPreview&) = delete;

private:
    report::Report& m_report;
};

} // namespace

ReportCommands::ReportCommands()
    : m_detailSQL(std::make_unique<text::StringList>()), m_summarySQL(std::make_unique<text::StringList>()),
      m_inExDetailSQL(std::make_unique<text::StringList>()) {
    // These copies are the text every later run starts from, because prepareReportQuery assigns
    // the copy back before it adds a filter.
    m_detailSQL->assign(dmYVO->QDetailReport->sql());
    m_inExDetailSQL->assign(dmYVO->QInExDetail->sql());
    m_summarySQL->assign(dmYVO->QSummary->sql());
}

ReportCommands::~ReportCommands() = default;

int ReportCommands::productCount() const {
    db::Query& count = *dmYVO->QNumberOfProduct;
    // Closing before opening makes each call read the count afresh.
    count.close();
    count.open();
    // A negative count becomes 0; FormCreate turns the result into a size_t, so a negative value
    // would otherwise become a huge size.
    return std::max(0, count.fieldByName(u"NumberOfProduct").asInteger());
}

std::vector<Category> ReportCommands::categories(ProductType type) const {
    db::Query& query = *dmYVO->QCatagory;
    query.close();
    // Two type parameters cover three choices: Income gives IN and IN, Expense gives EX and EX,
    // and Both gives IN and EX.
    const QString first = type == ProductType::Expense ? QStringLiteral("EX") : QStringLiteral("IN");
    const QString second = type == ProductType::Income ? QStringLiteral("IN") : QStringLiteral("EX");
    query.parameterByName(QStringLiteral("TYPE1")).setValue(first);
    query.parameterByName(QStringLiteral("TYPE2")).setValue(second);
    query.open();
    std::vector<Category> result;
    // The rows keep the query's own order; LoadCategories pairs them with the list's rows by
    // index.
    for (; !query.eof(); query.next())
        result.push_back(
            {query.fieldByName(u"DESCRIPTION").asString(), query.fieldByName(u"ProductCode").asInteger()});
    return result;
}

// Rebuilds a report query from its snapshot, with the ticked categories and the two dates, and
// opens it. The filter of an earlier run goes with the old lines, so filters never accumulate.
void ReportCommands::prepareReportQuery(db::Query& query, const text::StringList& snapshot,
                                        const ReportChoice& choice) {
    query.close();
    query.sql().assign(snapshot);
    applyCategoryFilter(query.sql(), choice.productCodes, choice.ticked);
    // Both dates go in as short-date text, not as QDate values.
    query.parameterByName(QStringLiteral("DATE1")).setValue(text::formatShortDate(choice.start));
    query.parameterByName(QStringLiteral("DATE2")).setValue(text::formatShortDate(choice.end));
    query.open();
}

void ReportCommands::ComputeNetIncome(const ReportChoice& choice) {
    db::Query& totals = *dmYVO->QInExDetail;
    prepareReportQuery(totals, *m_inExDetailSQL, choice);
    double expense = 0;
    double income = 0;
    // Reads at most two rows. A first row of type EX gives the expense, and the row after it, if
    // it is IN, gives the income; a type that is not found stays 0. Rows EX 250 then IN 900 give
    // income 900 and expense 250. When the first row is IN, it is read as income and the expense
    // stays 0.
    if (!totals.eof() && totals.fieldByName(u"TYPE").asString() == QLatin1String("EX")) {
        expense = totals.fieldByName(u"TotalPaid").asFloat();
        totals.next();
    }
    if (!totals.eof() && totals.fieldByName(u"TYPE").asString() == QLatin1String("IN"))
        income = totals.fieldByName(u"TotalPaid").asFloat();
    m_netIncomeText = netIncomeLine(income, expense);
}

void ReportCommands::detailedReport(const ReportChoice& choice,
                                    std::shared_ptr<const db::FileSnapshot> snapshot) {
    // A request that comes while this report is still generating is dropped, not queued.
    if (FrptDetail->QRClient->isGenerating())
        return;
    // Building the indexes would cost what they save the totals query; the file's own serve.
    const db::SnapshotScope scope(*dmYVO->ADOC, std::move(snapshot), db::ReportIndexes::IfInFile);
    prepareReportQuery(*dmYVO->QDetailReport, *m_detailSQL, choice);
    // Runs after the detail query is open; the totals query is rebuilt from its own copy with the
    // same choice.
    ComputeNetIncome(choice);
    FrptDetail->NetIncomeText = m_netIncomeText;
    FrptDetail->PaidDateText = paidDateText(choice);
    FrptDetail->QRClient->documentName =
        QStringLiteral("Detailed Report ") + dateRangeText(choice.start, choice.end);
    FrptDetail->QRClient->caption = FrptDetail->PaidDateText;
    FrptDetail->QRClient->billingFile = billingFileName(*dmYVO->ADOC);
    // Only the ticked codes are kept with the pages, so runAgain can tick all of them again.
    FrptDetail->QRClient->command = keptCommand(kDetailed, choice);
    FrptDetail->QRClient->fileStamp = dmYVO->QDetailReport->fileStamp();
    // make() is given linkCommands, so a followed row link calls back into this object with the
    // snapshot read here.
    const LinksDuringPreview links(*FrptDetail->QRClient, [&] {
        return detailedLinks(linkCommands(), *dmYVO->QDetailReport, choice, dmYVO->ADOC->snapshot());
    });
    // The export callback reads the global form when it runs, not when it is created.
    report::preview(*FrptDetail->QRClient, [] { return FrptDetail->exportTable(); });
}

void ReportCommands::summaryReport(const ReportChoice& choice,
                                   std::shared_ptr<const db::FileSnapshot> snapshot) {
    if (FRptSummary->QRCat->isGenerating())
        return;
    // The indexes spare both queries their sort of every transaction of the range.
    const db::SnapshotScope scope(*dmYVO->ADOC, std::move(snapshot), db::ReportIndexes::Built);
    // Takes the same steps as detailedReport, with the Summary query and form; only the choice of
    // indexes differs.
    prepareReportQuery(*dmYVO->QSummary, *m_summarySQL, choice);
    ComputeNetIncome(choice);
    FRptSummary->NetIncomeText = m_netIncomeText;
    FRptSummary->PaidDateText = paidDateText(choice);
    FRptSummary->QRCat->documentName =
        QStringLiteral("Summary Report ") + dateRangeText(choice.start, choice.end);
    FRptSummary->QRCat->caption = FRptSummary->PaidDateText;
    FRptSummary->QRCat->billingFile = billingFileName(*dmYVO->ADOC);
    FRptSummary->QRCat->command = keptCommand(kSummary, choice);
    FRptSummary->QRCat->fileStamp = dmYVO->QSummary->fileStamp();
    const LinksDuringPreview links(*FRptSummary->QRCat, [&] {
        return summaryLinks(linkCommands(), *dmYVO->QSummary, choice, dmYVO->ADOC->snapshot());
    });
    report::preview(*FRptSummary->QRCat, [] { return FRptSummary->exportTable(); });
}

void ReportCommands::openInvoices() {
    if (FRptOpenAccount->QRopenAccount->isGenerating())
        return;
    // Works on the open-account module's own connection and query. It takes no dates or
    // categories, so its kept command holds only its name.
    const db::SnapshotScope snapshot(*dmOpenAccount->ADOC);
    dmOpenAccount->QOpenAccount->close();
    dmOpenAccount->QOpenAccount->open();
    FRptOpenAccount->QRopenAccount->billingFile = billingFileName(*dmOpenAccount->ADOC);
    FRptOpenAccount->QRopenAccount->command = report::ReportCommand{kOpenInvoices, {}, {}, {}};
    FRptOpenAccount->QRopenAccount->fileStamp = dmOpenAccount->QOpenAccount->fileStamp();
    const LinksDuringPreview links(*FRptOpenAccount->QRopenAccount, [&] {
        return openInvoiceLinks(linkCommands(), *dmOpenAccount->QOpenAccount,
                                dmOpenAccount->ADOC->snapshot());
    });
    report::preview(*FRptOpenAccount->QRopenAccount, [] { return FRptOpenAccount->exportTable(); });
}

LinkCommands ReportCommands::linkCommands() {
    // Each callback captures this and passes the link's snapshot on, so the report it opens reads
    // the same state of the file as the report the link came from.
    return {[this](const ReportChoice& choice, SnapshotPtr snapshot) {
                detailedReport(choice, std::move(snapshot));
            },
            [this](const TransactionsChoice& choice, SnapshotPtr snapshot) {
                transactions(choice, std::move(snapshot));
            }};
}

void ReportCommands::transactions(const TransactionsChoice& choice,
                                  std::shared_ptr<const db::FileSnapshot> snapshot) {
    // The query and form are made on the first transactions list and reused after that; the query
    // is bound to the form before it is ever opened.
    if (!m_transactionsForm) {
        m_transactionsQuery = std::make_unique<db::Query>(QStringLiteral("QTransactions"), *dmYVO->ADOC);
        m_transactionsForm = std::make_unique<TFRptTransactions>();
        m_transactionsForm->bindDataSet(m_transactionsQuery.get());
    }
    report::Report& list = *m_transactionsForm->QRTransactions;
    // As with the other reports, a request that comes while this list is still generating is
    // dropped.
    if (list.isGenerating())
        return;
    const db::SnapshotScope scope(*dmYVO->ADOC, std::move(snapshot));
    // Dates apply only when both ends are given; a choice with one end alone lists every date.
    const bool withDates = choice.start && choice.end;

    // The captions: the client's names and the categories' descriptions, from the same snapshot.
    db::Query lookUp(QStringLiteral("QTransactionsCaption"), *dmYVO->ADOC);
    QString client;
    // Only the first client names the caption. With no client, or no row for it, the name stays
    // empty and the caption begins with ": ".
    if (!choice.clients.empty()) {
        lookUp.sql().assign(data::clientSql(choice.clients.front()));
        lookUp.open();
        if (!lookUp.eof())
            client = shownClientName(lookUp);
        lookUp.close();
    }
    // The category descriptions keep the lookup query's order and are later joined with commas.
    lookUp.sql().assign(data::categoriesSql(choice.productCodes));
    lookUp.open();
    QStringList categories;
    for (; !lookUp.eof(); lookUp.next())
        categories << lookUp.fieldByName(u"DESCRIPTION").asString();
    lookUp.close();

    db::Query& query = *m_transactionsQuery;
    query.close();
    query.sql().assign(data::transactionsSql(choice.clients, choice.productCodes, withDates));
    // DATE1 and DATE2 are set only when withDates is true, matching the flag passed to
    // transactionsSql.
    if (withDates) {
        query.parameterByName(QStringLiteral("DATE1")).setValue(text::formatShortDate(*choice.start));
        query.parameterByName(QStringLiteral("DATE2")).setValue(text::formatShortDate(*choice.end));
    }
    query.open();

    // For example, a client shown as "First Last" with the categories Rent and Fees gives "First
    // Last: Rent, Fees"; the caption then adds the paid-date text or "All dates".
    m_transactionsForm->ClientText = client + QStringLiteral(": ") + categories.join(QStringLiteral(", "));
    // paidDateText reads only the dates, so the codes and ticks are left empty.
    m_transactionsForm->PaidDateText =
        withDates ? paidDateText({*choice.start, *choice.end, {}, {}}) : QStringLiteral("All dates");
    list.documentName =
        QStringLiteral("Client Transactions ") + client +
        (withDates ? QStringLiteral(" ") + dateRangeText(*choice.start, *choice.end) : QString());
    list.caption = m_transactionsForm->ClientText + QStringLiteral(", ") + m_transactionsForm->PaidDateText;
    list.billingFile = billingFileName(*dmYVO->ADOC);
    // The list keeps no command (it is made again from the report it came from), but it says so
    // when the file has changed since the snapshot it read.
    list.fileStamp = query.fileStamp();
    // The export callback captures the form pointer, not this.
    TFRptTransactions* form = m_transactionsForm.get();
    report::preview(list, [form] { return form->exportTable(); });
}

bool ReportCommands::canRunAgain(const QString& billingFile, const report::ReportCommand& command) const {
    // A name other than the three is refused, and so is a file other than the one the main
    // connection reads now.
    const bool known = command.name == kDetailed || command.name == kSummary || command.name == kOpenInvoices;
    return known && sameFile(billingFile, billingFileName(*dmYVO->ADOC));
}

void ReportCommands::runAgain(const report::ReportCommand& command) {
    if (command.name == kOpenInvoices) {
        openInvoices();
        return;
    }
    // Every kept code is ticked because keptCommand kept only ticked codes: kept {7, 12} becomes
    // codes {7, 12} with ticks {true, true}.
    const ReportChoice choice{command.start, command.end, command.productCodes,
                              std::vector<bool>(command.productCodes.size(), true)};
    // Any other name does nothing here; canRunAgain refuses it before this point is reached.
    if (command.name == kDetailed)
        detailedReport(choice);
    else if (command.name == kSummary)
        summaryReport(choice);
}

} // namespace yvo::app
