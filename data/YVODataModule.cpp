/*
 * One connection is shared by five queries: the category list, the product count and three
 * date-range reports (detail by client, summary by category, totals by type). The constructor
 * builds each query from its stored lines and gives the connection its template with engine type
 * "4" and the billing source set-up. It also declares fields for two of the reports, Summary's
 * including a calculated strType. DataModuleCreate or connectTo then points the connection at a
 * file and connects, and DataModuleDestroy disconnects.
 */
#include "data/YVODataModule.h"

#include "data/BillingSource.h"
#include "data/ConnectionTemplate.h"
#include "platform/db/Connection.h"
#include "platform/db/ProgramFile.h"
#include "platform/db/Query.h"

using yvo::db::FieldDef;
using yvo::db::FieldKind;

TdmYVO* dmYVO = nullptr;

namespace {

// Each query's SQL, line for line, trailing blanks included: the main window splices category
// filters into these lines by position.
const QStringList kCatagorySql = {
    QStringLiteral("SELECT "),       QStringLiteral("*"),     QStringLiteral("FROM"),
    QStringLiteral("InExTB"),        QStringLiteral("WHERE"), QStringLiteral("TYPE = :TYPE1 OR"),
    QStringLiteral("TYPE = :TYPE2"),
};

// There is no WHERE, so the count covers every row of InExTB.
const QStringList kNumberOfProductSql = {
    QStringLiteral("select"),
    QStringLiteral("count(*) as NumberOfProduct"),
    QStringLiteral("from "),
    QStringLiteral("InExTB"),
};

// ClientID is not grouped, so clients with identical names, company and flags merge into one row
// per category. A transaction whose product code has no INEXTB row drops from the join, and
// "between" includes both ends of the date range.
const QStringList kDetailReportSql = {
    QStringLiteral("SELECT "),
    QStringLiteral("I.DESCRIPTION as Catagory,  "),
    QStringLiteral("[c].[first name] AS FirstName, "),
    QStringLiteral("[c].[last name] AS LastName, "),
    QStringLiteral("[c].[company], "),
    QStringLiteral("SUM([T].[Total Amount Due]) AS TotalDue, "),
    QStringLiteral("SUM([T].[Amount Paid]) AS TotalPaid,"),
    QStringLiteral("CNUM,"),
    QStringLiteral("LNUM,"),
    QStringLiteral("FNUM"),
    QStringLiteral("FROM "),
    QStringLiteral("CLIENTS AS C, "),
    QStringLiteral("TRANS AS T, "),
    QStringLiteral("INEXTB AS I"),
    QStringLiteral("WHERE "),
    QStringLiteral("T.DATE between :DATE1 and :DATE2 and"),
    QStringLiteral("[c].ClientID = T.CLIENTID and"),
    QStringLiteral("T.ProductCode = I.ProductCode and"),
    QStringLiteral("TRUE"),
    QStringLiteral("GROUP BY I.DESCRIPTION, [c].[first name], [c].[last name], [c].[company],"),
    QStringLiteral("CNUM,"),
    QStringLiteral("LNUM,"),
    QStringLiteral("FNUM;"),
};

// Ordered only by TYPE, so categories within one type come in no set order, while EX rows precede
// IN rows.
const QStringList kSummarySql = {
    QStringLiteral("select "),
    QStringLiteral("I.TYPE ,"),
    QStringLiteral("I.DESCRIPTION as Category,"),
    QStringLiteral("SUM([T].[Total Amount Due]) as Due,"),
    QStringLiteral("SUM([T].[Amount Paid]) as Paid  "),
    QStringLiteral("from "),
    QStringLiteral("TRANS T,"),
    QStringLiteral("InExTb I"),
    QStringLiteral("where "),
    QStringLiteral("T.DATE between :DATE1 and :DATE2 and"),
    QStringLiteral("T.ProductCode = I.ProductCode and"),
    QStringLiteral("TRUE"),
    QStringLiteral("group BY I.TYPE,I.DESCRIPTION"),
    QStringLiteral("order by I.TYPE"),
};

// Gives one row per TYPE with its two sums over the date range, such as one row for EX and one for
// IN.
const QStringList kInExDetailSql = {
    QStringLiteral("SELECT "),
    QStringLiteral("I.TYPE as TYPE,  "),
    QStringLiteral("SUM([T].[Total Amount Due]) AS TotalDue, "),
    QStringLiteral("SUM([T].[Amount Paid]) AS TotalPaid"),
    QStringLiteral("FROM "),
    QStringLiteral("TRANS AS T, "),
    QStringLiteral("INEXTB AS I"),
    QStringLiteral("WHERE "),
    QStringLiteral("T.DATE between :DATE1 and :DATE2 and"),
    QStringLiteral("T.ProductCode = I.ProductCode and"),
    QStringLiteral("TRUE"),
    QStringLiteral("GROUP BY I.TYPE"),
    QStringLiteral("ORDER BY I.TYPE"),
};

// Declared fields:           name          kind                   size  width
const std::vector<FieldDef> kDetailReportFields = {
    {QStringLiteral("Catagory"), FieldKind::WideText, 50, 31},  // QDetailReportCatagory
    {QStringLiteral("FirstName"), FieldKind::WideText, 50, 59}, // QDetailReportFirstName
    {QStringLiteral("LastName"), FieldKind::WideText, 50, 59},  // QDetailReportLastName
    {QStringLiteral("company"), FieldKind::WideText, 50, 59},   // QDetailReportcompany
    {QStringLiteral("TotalDue"), FieldKind::Float, 0, 12},      // QDetailReportTotalDue
    {QStringLiteral("TotalPaid"), FieldKind::Float, 0, 12},     // QDetailReportTotalPaid
    {QStringLiteral("CNUM"), FieldKind::Boolean, 0, 0},         // QDetailReportCNUM
    {QStringLiteral("LNUM"), FieldKind::Boolean, 0, 0},         // QDetailReportLNUM
    {QStringLiteral("FNUM"), FieldKind::Boolean, 0, 0},         // QDetailReportFNUM
};

// strType is not a column of kSummarySql; QSummaryCalcFields sets it on each row from TYPE.
const std::vector<FieldDef> kSummaryFields = {
    {QStringLiteral("Category"), FieldKind::WideText, 50, 0},  // QSummaryCategory
    {QStringLiteral("Due"), FieldKind::Float, 0, 0},           // QSummaryDue
    {QStringLiteral("Paid"), FieldKind::Float, 0, 0},          // QSummaryPaid
    {QStringLiteral("TYPE"), FieldKind::WideText, 10, 0},      // QSummaryTYPE
    {QStringLiteral("strType"), FieldKind::Text, 30, 0, true}, // QSummarystrType
};

// owner is passed as the query's parent, as the connection gets the module.
yvo::db::Query* makeQuery(const char* name, yvo::db::Connection& connection, const QStringList& sql,
                          QObject* owner) {
    auto* query = new yvo::db::Query(QString::fromLatin1(name), connection, owner);
    query->sql().assign(sql);
    return query;
}

} // namespace

// Every query binds to *ADOC, so all five run on the one connection.
TdmYVO::TdmYVO(QObject* parent)
    : QObject(parent), ADOC(new yvo::db::Connection(this)),
      QCatagory(makeQuery("QCatagory", *ADOC, kCatagorySql, this)),
      QDetailReport(makeQuery("QDetailReport", *ADOC, kDetailReportSql, this)),
      QSummary(makeQuery("QSummary", *ADOC, kSummarySql, this)),
      QNumberOfProduct(makeQuery("QNumberOfProduct", *ADOC, kNumberOfProductSql, this)),
      QInExDetail(makeQuery("QInExDetail", *ADOC, kInExDetailSql, this)) {
    setObjectName(QStringLiteral("dmYVO"));
    ADOC->setObjectName(QStringLiteral("ADOC"));
    // Engine type "4" here against "5" in the open-account module; the rest of the template is the
    // same.
    ADOC->setConnectionString(yvo::data::connectionTemplate(QStringLiteral("4")));
    ADOC->setLoginPrompt(false);
    ADOC->setSourceSetup(yvo::data::prepareBillingSource);
    // The category list shows names only: the main window need not wait while the rows of a large
    // file are checked. Every report query waits, and says so when the check fails.
    QCatagory->setAwaitsCheckedRows(false);
    QNumberOfProduct->setAwaitsCheckedRows(false);
    QDetailReport->setFieldDefs(kDetailReportFields);
    QSummary->setFieldDefs(kSummaryFields);
    // Routes the per-row calculation to QSummaryCalcFields; the captured this is the owner given
    // to QSummary.
    QSummary->setOnCalcFields([this](yvo::db::Query& dataSet) { QSummaryCalcFields(dataSet); });
}

TdmYVO::~TdmYVO() = default;

void TdmYVO::DataModuleCreate() {
    // Replaces the marker of the constructor's template with the program folder's YVO.mdb.
    ADOC->setConnectionString(
        yvo::data::connectionStringFor(ADOC->connectionString(), yvo::db::programFilePath()));
    ADOC->setConnected(true);
}

void TdmYVO::connectTo(const QString& billingFile) {
    // Unlike DataModuleCreate, the file is given whole and no folder is derived.
    ADOC->setConnectionString(yvo::data::connectionStringForFile(ADOC->connectionString(), billingFile));
    ADOC->setConnected(true);
}

void TdmYVO::DataModuleDestroy() {
    // Only closes the connection; the queries remain, owned by the module.
    ADOC->setConnected(false);
}

void TdmYVO::QSummaryCalcFields(yvo::db::Query& dataSet) {
    // The comparison is case-sensitive: "IN" gives Income and "EX" Expense, while anything else,
    // such as "in" or "Ex", gives "UnKnown".
    if (dataSet.fieldByName(u"TYPE").asString() == QLatin1String("IN"))
        dataSet.fieldByName(u"strType").setAsString(QStringLiteral("Income"));
    else if (dataSet.fieldByName(u"TYPE").asString() == QLatin1String("EX"))
        dataSet.fieldByName(u"strType").setAsString(QStringLiteral("Expense"));
    else
        dataSet.fieldByName(u"strType").setAsString(QStringLiteral("UnKnown"));
}
