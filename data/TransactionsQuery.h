#pragma once
// The query of the transactions list: one client's transactions in some categories, one row per
// transaction in date order, with its balance. The SQL is made from stored lines and integer codes
// only; the dates, when the list has them, are the parameters DATE1 and DATE2 bound as the other
// reports bind theirs, so the list covers exactly the transactions a Detailed row adds up. Also the
// look-ups that turn what a report row shows into the codes the list is made from.

#include <QStringList>
#include <vector>

namespace yvo::data {

// The transactions of these clients in these categories, dated between :DATE1 and :DATE2 (both ends
// included) when withDates, else of every date; in date order. Columns: date, category, amountdue,
// amountpaid, Balance.
QStringList transactionsSql(const std::vector<qint32>& clients, const std::vector<qint32>& productCodes,
                            bool withDates);

// Clients whose names are :FIRST, :LAST and :COMPANY as the Detailed report groups them (the stored
// texts compared as the file compares them, a null matching a null). Column: ClientID.
extern const QStringList kClientsNamedSql;
// Product codes whose description is :CATEGORY, compared the same way. Column: ProductCode.
extern const QStringList kCodesOfCategorySql;
// The same of one product type, :TYPE, as the Summary report groups them.
extern const QStringList kCodesOfTypedCategorySql;
// One client's names and the flags of their coded leading digits. Columns: FirstName, LastName,
// company, CNUM, FNUM, LNUM.
QStringList clientSql(qint32 client);
// The descriptions of these categories, in code order. Column: DESCRIPTION.
QStringList categoriesSql(const std::vector<qint32>& productCodes);

} // namespace yvo::data
