/*
 * Holds a connection and one query listing the transactions still owed on, with their client and
 * category. The constructor gives the connection its template with engine type "5", turns off the
 * login prompt, installs the billing source set-up and loads the SQL. DataModuleCreate or
 * connectTo then points the connection at a file and connects.
 */
#include "data/OpenAccountDataModule.h"

#include "data/BillingSource.h"
#include "data/ConnectionTemplate.h"
#include "platform/db/Connection.h"
#include "platform/db/ProgramFile.h"
#include "platform/db/Query.h"

TdmOpenAccount* dmOpenAccount = nullptr;

namespace {

// Every transaction whose amount due exceeds the amount paid, with its client and category.
const QStringList kOpenAccountSql = {
    QStringLiteral("SELECT "),
    QStringLiteral("[t].[total amount due] as amountdue,"),
    QStringLiteral("[t].[amount paid] as amountpaid,"),
    QStringLiteral("t.date,"),
    QStringLiteral("i.description as category,"),
    QStringLiteral("c.[first name],"),
    QStringLiteral("c.[last name],"),
    QStringLiteral("c.[company],"),
    QStringLiteral("[Total Amount Due] -  [Amount Paid] as Balance"),
    QStringLiteral("from "),
    QStringLiteral("trans as t,"),
    QStringLiteral("clients as c,"),
    QStringLiteral("inextb as i"),
    QStringLiteral("where "),
    QStringLiteral("[Total Amount Due] > [Amount Paid] and"),
    QStringLiteral("t.clientID = c.clientID and"),
    QStringLiteral("t.productcode=i.productcode"),
};

} // namespace

// The query is built on *ADOC, so ADOC must exist first; the header declares ADOC before
// QOpenAccount, and members initialize in declaration order.
TdmOpenAccount::TdmOpenAccount(QObject* parent)
    : QObject(parent), ADOC(new yvo::db::Connection(this)),
      QOpenAccount(new yvo::db::Query(QStringLiteral("QOpenAccount"), *ADOC, this)) {
    setObjectName(QStringLiteral("dmOpenAccount"));
    ADOC->setObjectName(QStringLiteral("ADOC"));
    ADOC->setConnectionString(yvo::data::connectionTemplate(QStringLiteral("5")));
    ADOC->setLoginPrompt(false);
    // Each source the connection opens gets the billing check and the report indexes from
    // prepareBillingSource.
    ADOC->setSourceSetup(yvo::data::prepareBillingSource);
    // A row needs due above paid: due 120 and paid 100 gives Balance 20, a fully paid row is left
    // out, and a null amount makes the comparison not true, so that row drops too.
    QOpenAccount->sql().assign(kOpenAccountSql);
}

TdmOpenAccount::~TdmOpenAccount() = default;

void TdmOpenAccount::DataModuleCreate() {
    // Reads back the string set in the constructor, whose marker connectionStringFor replaces with
    // the program folder's YVO.mdb.
    ADOC->setConnectionString(
        yvo::data::connectionStringFor(ADOC->connectionString(), yvo::db::programFilePath()));
    ADOC->setConnected(true);
}

void TdmOpenAccount::connectTo(const QString& billingFile) {
    ADOC->setConnectionString(yvo::data::connectionStringForFile(ADOC->connectionString(), billingFile));
    ADOC->setConnected(true);
}
