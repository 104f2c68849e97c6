#pragma once
// The transactions list: one client's transactions in a category (or a few), one ruled row each in
// date order (date, category, amount due, amount paid, balance), with the column headings on every
// page and the totals of the three amounts at the end. Made from a row of the Detailed or Open
// Invoices report, its totals are that row's figures. Declarative, with one handler that prints the
// two captions handed to it. Unlike the three report forms, it belongs to the report commands,
// which create it and its query (data/TransactionsQuery.h) when first asked for the list.

#include <QObject>
#include <QString>
#include <memory>

namespace yvo::db {
class Query;
}
namespace yvo::report {
class Report;
struct Band;
} // namespace yvo::report
namespace yvo::reports {
class QueryDataSet;
}
namespace yvo::exporting {
struct Table;
}

class TFRptTransactions : public QObject {
    Q_OBJECT
public:
    explicit TFRptTransactions(QObject* parent = nullptr);
    ~TFRptTransactions() override;

    // Binds the report to query (null unbinds it).
    void bindDataSet(yvo::db::Query* query);

    void QRBand1BeforePrint(yvo::report::Band& Sender, bool& PrintBand);

    // The report's rows as a spreadsheet takes them, with the report's captions and masks.
    yvo::exporting::Table exportTable() const;

    yvo::report::Report* QRTransactions;

    QString ClientText;   // "Anna Smith, Acme: Consulting"
    QString PaidDateText; // "Paid date between 3/1/2024 to 3/31/2024", or "All dates"

private:
    std::unique_ptr<yvo::report::Report> m_report;
    std::unique_ptr<yvo::reports::QueryDataSet> m_dataSet;
};
