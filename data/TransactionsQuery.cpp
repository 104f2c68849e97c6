/*
 * Builds the SQL lines of the transactions list and its look-ups. Only integer codes are pasted
 * into the text; names, categories and dates are left to named parameters. Each WHERE is a chain
 * of lines ending in "and", closed by a literal TRUE, so a condition can be added or left out
 * without touching the others.
 */
#include "data/TransactionsQuery.h"

namespace yvo::data {

namespace {

// "(X = 1 or X = 2 or FALSE) and": a row of one of the codes; no code matches no row.
QStringList oneOf(const QString& column, const std::vector<qint32>& codes) {
    // Codes {3, 7} on T.ProductCode give "(", "T.ProductCode = 3 or", "T.ProductCode = 7 or",
    // "FALSE) and"; the trailing FALSE closes the last "or".
    QStringList lines{QStringLiteral("(")};
    for (const qint32 code : codes)
        lines << QStringLiteral("%1 = %2 or").arg(column).arg(code);
    lines << QStringLiteral("FALSE) and");
    return lines;
}

} // namespace

// A code listed twice only repeats an "or" term, so no transaction appears twice; TransID after
// DATE orders the transactions of one date.
QStringList transactionsSql(const std::vector<qint32>& clients, const std::vector<qint32>& productCodes,
                            bool withDates) {
    QStringList sql = {
        QStringLiteral("SELECT "),
        QStringLiteral("T.DATE as [date],"),
        QStringLiteral("I.DESCRIPTION as category,"),
        QStringLiteral("[T].[Total Amount Due] as amountdue,"),
        QStringLiteral("[T].[Amount Paid] as amountpaid,"),
        QStringLiteral("[T].[Total Amount Due] - [T].[Amount Paid] as Balance"),
        QStringLiteral("FROM "),
        QStringLiteral("TRANS AS T, "),
        QStringLiteral("INEXTB AS I"),
        QStringLiteral("WHERE "),
    };
    if (withDates)
        sql << QStringLiteral("T.DATE between :DATE1 and :DATE2 and");
    sql << QStringLiteral("T.ProductCode = I.ProductCode and");
    sql << oneOf(QStringLiteral("T.CLIENTID"), clients);
    sql << oneOf(QStringLiteral("T.ProductCode"), productCodes);
    sql << QStringLiteral("TRUE") << QStringLiteral("ORDER BY T.DATE, T.TransID");
    return sql;
}

// IS rather than = because = yields null when either side is null.
const QStringList kClientsNamedSql = {
    QStringLiteral("SELECT ClientID"),
    QStringLiteral("FROM CLIENTS AS C"),
    QStringLiteral("WHERE [c].[first name] IS :FIRST and"),
    QStringLiteral("[c].[last name] IS :LAST and"),
    QStringLiteral("[c].[company] IS :COMPANY"),
    QStringLiteral("ORDER BY ClientID"),
};

const QStringList kCodesOfCategorySql = {
    QStringLiteral("SELECT ProductCode"),
    QStringLiteral("FROM INEXTB AS I"),
    QStringLiteral("WHERE I.DESCRIPTION IS :CATEGORY"),
    QStringLiteral("ORDER BY ProductCode"),
};

const QStringList kCodesOfTypedCategorySql = {
    QStringLiteral("SELECT ProductCode"),
    QStringLiteral("FROM INEXTB AS I"),
    QStringLiteral("WHERE I.DESCRIPTION IS :CATEGORY and"),
    QStringLiteral("I.TYPE IS :TYPE"),
    QStringLiteral("ORDER BY ProductCode"),
};

// The integer goes straight into the text, so 42 gives "WHERE [c].ClientID = 42".
QStringList clientSql(qint32 client) {
    return {
        QStringLiteral("SELECT [c].[first name] AS FirstName, [c].[last name] AS LastName, [c].[company],"),
        QStringLiteral("CNUM, FNUM, LNUM"),
        QStringLiteral("FROM CLIENTS AS C"),
        QStringLiteral("WHERE [c].ClientID = %1").arg(client),
    };
}

// A code listed twice only repeats an "or" term, so each matching description still comes once.
QStringList categoriesSql(const std::vector<qint32>& productCodes) {
    QStringList sql = {
        QStringLiteral("SELECT DESCRIPTION"),
        QStringLiteral("FROM INEXTB AS I"),
        QStringLiteral("WHERE "),
    };
    sql << oneOf(QStringLiteral("I.ProductCode"), productCodes);
    sql << QStringLiteral("TRUE") << QStringLiteral("ORDER BY ProductCode");
    return sql;
}

} // namespace yvo::data
