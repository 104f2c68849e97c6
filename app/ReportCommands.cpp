#include "app/ReportCommands.h"

#include "app/ReportPreparation.h"
#include "data/OpenAccountDataModule.h"
#include "data/YVODataModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/export/Table.h"
#include "platform/report/PreviewHost.h"
#include "platform/report/Report.h"
#include "platform/report/ReportCommand.h"
#include "platform/text/Regional.h"
#include "platform/text/StringList.h"
#include "reports/RptDetailForm.h"
#include "reports/RptOpenAccount.h"
#include "reports/RptSummaryForm.h"

#include <QFileInfo>
#include <algorithm>

namespace yvo::app {

namespace {

// The billing file a connection reads, as a saved report names it.
QString billingFileName(const db::Connection& connection) {
    return db::Connection::settingValue(connection.connectionString(), QStringLiteral("Data Source"));
}

const QString kDetailed = QStringLiteral("detailed");
const QString kSummary = QStringLiteral("summary");
const QString kOpenInvoices = QStringLiteral("open-invoices");

// The command a Detailed or Summary run keeps with its pages: the dates and the ticked codes.
report::ReportCommand keptCommand(const QString& name, const ReportChoice& choice) {
    report::ReportCommand command{name, choice.start, choice.end, {}};
    for (std::size_t row = 0; row < choice.ticked.size() && row < choice.productCodes.size(); ++row)
        if (choice.ticked[row])
            command.productCodes.push_back(choice.productCodes[row]);
    return command;
}

// Whether two names reach one file: links followed, or as written when one does not exist.
bool sameFile(const QString& a, const QString& b) {
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    const QString canonicalB = QFileInfo(b).canonicalFilePath();
    if (!canonicalA.isEmpty() && !canonicalB.isEmpty())
        return canonicalA == canonicalB;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

QString paidDateText(const ReportChoice& choice) {
    return QStringLiteral("Paid date between ") + dateRangeText(choice.start, choice.end);
}

} // namespace

QString dateRangeText(const QDate& start, const QDate& end) {
    return text::formatShortDate(start) + QStringLiteral(" to ") + text::formatShortDate(end);
}

ReportCommands::ReportCommands()
    : m_detailSQL(std::make_unique<text::StringList>()), m_summarySQL(std::make_unique<text::StringList>()),
      m_inExDetailSQL(std::make_unique<text::StringList>()) {
    m_detailSQL->assign(dmYVO->QDetailReport->sql());
    m_inExDetailSQL->assign(dmYVO->QInExDetail->sql());
    m_summarySQL->assign(dmYVO->QSummary->sql());
}

ReportCommands::~ReportCommands() = default;

int ReportCommands::productCount() const {
    db::Query& count = *dmYVO->QNumberOfProduct;
    count.close();
    count.open();
    return std::max(0, count.fieldByName(u"NumberOfProduct").asInteger());
}

std::vector<Category> ReportCommands::categories(ProductType type) const {
    db::Query& query = *dmYVO->QCatagory;
    query.close();
    const QString first = type == ProductType::Expense ? QStringLiteral("EX") : QStringLiteral("IN");
    const QString second = type == ProductType::Income ? QStringLiteral("IN") : QStringLiteral("EX");
    query.parameterByName(QStringLiteral("TYPE1")).setValue(first);
    query.parameterByName(QStringLiteral("TYPE2")).setValue(second);
    query.open();
    std::vector<Category> result;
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
    query.parameterByName(QStringLiteral("DATE1")).setValue(text::formatShortDate(choice.start));
    query.parameterByName(QStringLiteral("DATE2")).setValue(text::formatShortDate(choice.end));
    query.open();
}

void ReportCommands::ComputeNetIncome(const ReportChoice& choice) {
    db::Query& totals = *dmYVO->QInExDetail;
    prepareReportQuery(totals, *m_inExDetailSQL, choice);
    double expense = 0;
    double income = 0;
    if (!totals.eof() && totals.fieldByName(u"TYPE").asString() == QLatin1String("EX")) {
        expense = totals.fieldByName(u"TotalPaid").asFloat();
        totals.next();
    }
    if (!totals.eof() && totals.fieldByName(u"TYPE").asString() == QLatin1String("IN"))
        income = totals.fieldByName(u"TotalPaid").asFloat();
    m_netIncomeText = netIncomeLine(income, expense);
}

void ReportCommands::detailedReport(const ReportChoice& choice) {
    if (FrptDetail->QRClient->isGenerating())
        return;
    // Building the indexes would cost what they save the totals query; the file's own serve.
    const db::SnapshotScope snapshot(*dmYVO->ADOC, db::ReportIndexes::IfInFile);
    prepareReportQuery(*dmYVO->QDetailReport, *m_detailSQL, choice);
    ComputeNetIncome(choice);
    FrptDetail->NetIncomeText = m_netIncomeText;
    FrptDetail->PaidDateText = paidDateText(choice);
    FrptDetail->QRClient->documentName =
        QStringLiteral("Detailed Report ") + dateRangeText(choice.start, choice.end);
    FrptDetail->QRClient->caption = FrptDetail->PaidDateText;
    FrptDetail->QRClient->billingFile = billingFileName(*dmYVO->ADOC);
    FrptDetail->QRClient->command = keptCommand(kDetailed, choice);
    FrptDetail->QRClient->fileStamp = dmYVO->QDetailReport->fileStamp();
    report::preview(*FrptDetail->QRClient, [] { return FrptDetail->exportTable(); });
}

void ReportCommands::summaryReport(const ReportChoice& choice) {
    if (FRptSummary->QRCat->isGenerating())
        return;
    // The indexes spare both queries their sort of every transaction of the range.
    const db::SnapshotScope snapshot(*dmYVO->ADOC, db::ReportIndexes::Built);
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
    report::preview(*FRptSummary->QRCat, [] { return FRptSummary->exportTable(); });
}

void ReportCommands::openInvoices() {
    if (FRptOpenAccount->QRopenAccount->isGenerating())
        return;
    const db::SnapshotScope snapshot(*dmOpenAccount->ADOC);
    dmOpenAccount->QOpenAccount->close();
    dmOpenAccount->QOpenAccount->open();
    FRptOpenAccount->QRopenAccount->billingFile = billingFileName(*dmOpenAccount->ADOC);
    FRptOpenAccount->QRopenAccount->command = report::ReportCommand{kOpenInvoices, {}, {}, {}};
    FRptOpenAccount->QRopenAccount->fileStamp = dmOpenAccount->QOpenAccount->fileStamp();
    report::preview(*FRptOpenAccount->QRopenAccount, [] { return FRptOpenAccount->exportTable(); });
}

bool ReportCommands::canRunAgain(const QString& billingFile, const report::ReportCommand& command) const {
    const bool known = command.name == kDetailed || command.name == kSummary || command.name == kOpenInvoices;
    return known && sameFile(billingFile, billingFileName(*dmYVO->ADOC));
}

void ReportCommands::runAgain(const report::ReportCommand& command) {
    if (command.name == kOpenInvoices) {
        openInvoices();
        return;
    }
    const ReportChoice choice{command.start, command.end, command.productCodes,
                              std::vector<bool>(command.productCodes.size(), true)};
    if (command.name == kDetailed)
        detailedReport(choice);
    else if (command.name == kSummary)
        summaryReport(choice);
}

} // namespace yvo::app
