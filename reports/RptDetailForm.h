#pragma once
// The Detailed report: per category and client, the amounts due and paid, a subtotal line after
// each category, and the grand totals with the income and expense totals line. The form is never
// shown; it carries the report QRClient over dmYVO->QDetailReport.

#include <QObject>
#include <QString>
#include <array>
#include <memory>

namespace yvo::db {
class Query;
}
namespace yvo::report {
class Report;
struct Band;
struct Element;
} // namespace yvo::report
namespace yvo::reports {
class QueryDataSet;
}
namespace yvo::exporting {
struct Table;
}

class TFrptDetail : public QObject {
    Q_OBJECT
public:
    // Builds QRClient and binds it to dmYVO->QDetailReport when that module exists.
    explicit TFrptDetail(QObject* parent = nullptr);
    ~TFrptDetail() override;

    // Binds the report to query (null unbinds it).
    void bindDataSet(yvo::db::Query* query);

    void QRBand1BeforePrint(yvo::report::Band& Sender, bool& PrintBand);
    void QRBand3BeforePrint(yvo::report::Band& Sender, bool& PrintBand);
    void QRBand2BeforePrint(yvo::report::Band& Sender, bool& PrintBand);

    // The report's rows as a spreadsheet takes them: the category, the names as the detail band shows
    // them, the amounts; the captions and masks are the report's own. Walks the bound query from its
    // first row.
    yvo::exporting::Table exportTable() const;

    yvo::report::Report* QRClient;
    yvo::report::Band* QRBand1;
    yvo::report::Band* QRGroup2;
    yvo::report::Band* QRBand2;
    yvo::report::Band* QRBGroupFooter;
    yvo::report::Band* QRBand3;
    yvo::report::Element* QRLPaidDate;
    yvo::report::Element* LComp;
    yvo::report::Element* LLastName;
    yvo::report::Element* LFirstName;
    yvo::report::Element* QRLNetIncome;

    QString PaidDateText;
    QString NetIncomeText;

private:
    // The names of the current row as the detail band shows them: company, first name, last name.
    std::array<QString, 3> shownNames() const;

    std::unique_ptr<yvo::report::Report> m_report;
    std::unique_ptr<yvo::reports::QueryDataSet> m_dataSet;
    // Where shownNames() found its six fields, and their names there: found by name once,
    // then by position while the field there keeps that name (the band prints for every row).
    struct FieldPlace {
        int index = -1;
        QString name;
    };
    mutable FieldPlace m_places[6];
};

extern TFrptDetail* FrptDetail;

// Undoes the billing file's coding of a leading digit: a first character of Windows-1252 code 161 to
// 170 becomes the digit 0 to 9. A name that begins with any other character is not coded and stays
// as it is, as does the rest of every name.
void RestoreLeadingDigit(QString& S);
