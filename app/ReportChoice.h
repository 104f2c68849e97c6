#pragma once
// What the report commands are asked for, as plain values: the user's choice of dates and
// categories for a Detailed or Summary report, and the client and categories of a transactions
// list; and how a report names its dates.

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace yvo::app {

enum class ProductType { Income, Expense, Both };

// A listed category: its description as the list shows it and its product code.
struct Category {
    QString description;
    qint32 productCode = 0;
};

// What a Detailed or Summary command reads of the user's choice: the payment date range, both ends
// included, and for each listed category its product code and whether it is ticked.
struct ReportChoice {
    QDate start;
    QDate end;
    std::vector<qint32> productCodes; // at least as many as ticked
    std::vector<bool> ticked;
};

// What a transactions list shows: the transactions of these clients (one, or the clients a Detailed
// row adds up under one name) in these categories, between two dates (both included) or of every date.
struct TransactionsChoice {
    std::vector<qint32> clients;
    std::vector<qint32> productCodes;
    std::optional<QDate> start; // none: every date
    std::optional<QDate> end;
};

// "1/1/2025 to 3/31/2025": a report's dates in the short date format, as a saved copy is named.
QString dateRangeText(const QDate& start, const QDate& end);

// "Anna Smith, Acme": a client's names as a report's caption or a link's text names the client;
// empty names are left out.
QString clientName(const QString& first, const QString& last, const QString& company);

} // namespace yvo::app
