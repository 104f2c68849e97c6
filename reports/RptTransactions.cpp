/*
 * Builds the client transactions report from the declarative kQRTransactions table and fills its
 * two title captions from ClientText and PaidDateText as the title band prints. The constructor
 * creates the report, applies page, font and printIfEmpty, builds every band and element from the
 * table, and then adjusts the date element and wires the title handler. Unlike the summary form it
 * binds no data itself: a caller must pass a query to bindDataSet, which owns the QueryDataSet
 * wrapper and points the report at it. exportTable turns the same columns into a spreadsheet
 * table, taking each column's heading, mask and field name from the built report's elements, so
 * the table stays the single place to change a column.
 */
#include "reports/RptTransactions.h"

#include "platform/export/Table.h"
#include "platform/report/Report.h"
#include "reports/QueryDataSet.h"
#include "reports/ReportTable.h"

namespace {

using namespace yvo::reports;
// One-letter aliases keep the align column of the table below narrow.
constexpr auto L = Alignment::Left;
constexpr auto R = Alignment::Right;

// QRTransactions: its bands in the order they print, each followed by its elements in drawing order.
// Millimetres from the band's top-left corner. The columns, between the rules: Date 1.3-30.0,
// Category 30.0-95.0, Total Due 95.0-126.0, Total Paid 126.0-157.0, Balance 157.0-188.0.
// clang-format off
const TableRow kQRTransactions[] = {
    //          name           left   top   width  height  content                            mask      font         align  options
    band("QRBand1", BandKind::Title, 22.0, kWhite),
    label(      "QRLabel1",    66.0,  2.4,  58.0,  6.6,    "Client Transactions",                       bold(16),    L,     SizedToText),
    label(      "QRLClient",   4.0,   10.2, 21.2,  4.4,    "QRLClient",                                 kReportFont, L,     SizedToText),
    label(      "QRLPaidDate", 4.0,   15.4, 21.2,  4.4,    "QRLPaidDate",                               kReportFont, L,     SizedToText),

    band("QRBand2", BandKind::ColumnHeader, 12.7, kWhite),
    label(      "QRLabel2",    3.0,   7.4,  20.0,  4.5,    "Date",                                      bold(10),    L),
    label(      "QRLabel3",    32.0,  7.4,  40.0,  4.5,    "Category",                                  bold(10),    L),
    label(      "QRLabel4",    100.0, 7.4,  24.0,  4.5,    "Total Due",                                 bold(10),    R),
    label(      "QRLabel5",    131.0, 7.4,  24.0,  4.5,    "Total Paid",                                bold(10),    R),
    label(      "QRLabel6",    162.0, 7.4,  24.0,  4.5,    "Balance",                                   bold(10),    R),
    hLine(      "QRShape1",    6.0,   1.3,  188.0),
    hLine(      "QRShape2",    12.6,  1.3,  188.0),
    vLine(      "QRShape3",    1.3,   6.1,  12.4),
    vLine(      "QRShape4",    30.0,  6.1,  12.4),
    vLine(      "QRShape5",    95.0,  6.1,  12.4),
    vLine(      "QRShape6",    126.0, 6.1,  12.4),
    vLine(      "QRShape7",    157.0, 6.1,  12.4),
    vLine(      "QRShape8",    188.0, 6.1,  12.4),

    band("QRBand3", BandKind::Detail, 6.6, kWhite),
    dataText(   "QRDBText1",   3.0,   1.1,  20.0,  4.5,    "date",                            "",       kReportFont, L,     SizedToText),
    dataText(   "QRDBText2",   32.0,  1.1,  61.0,  4.5,    "category",                        "",       kReportFont, L),
    dataText(   "QRDBText3",   100.0, 1.1,  24.0,  4.5,    "amountdue",                       "#,0.00", kReportFont, R,     NoWordWrap),
    dataText(   "QRDBText4",   131.0, 1.1,  24.0,  4.5,    "amountpaid",                      "#,0.00", kReportFont, R,     NoWordWrap),
    dataText(   "QRDBText5",   162.0, 1.1,  24.0,  4.5,    "Balance",                         "#,0.00", kReportFont, R,     NoWordWrap),
    hLine(      "QRShape9",    6.5,   1.3,  188.0),
    vLine(      "QRShape10",   1.3,   0.0,  6.3),
    vLine(      "QRShape11",   30.0,  0.0,  6.3),
    vLine(      "QRShape12",   95.0,  0.0,  6.3),
    vLine(      "QRShape13",   126.0, 0.0,  6.3),
    vLine(      "QRShape14",   157.0, 0.0,  6.3),
    vLine(      "QRShape15",   188.0, 0.0,  6.3),

    band("QRBand4", BandKind::Summary, 8.0, kLightGrey),
    label(      "QRLabel7",    32.0,  1.6,  30.0,  4.5,    "Total",                                     bold(10),    L,     Transparent),
    expression( "QRExpr1",     96.0,  1.6,  28.0,  4.5,    "SUM(QTransactions.AmountDue)",    "#,0.00", bold(10),    R,     Transparent | ResetAfterPrint),
    expression( "QRExpr2",     127.0, 1.6,  28.0,  4.5,    "SUM(QTransactions.AmountPaid)",   "#,0.00", bold(10),    R,     Transparent | ResetAfterPrint),
    expression( "QRExpr3",     158.0, 1.6,  28.0,  4.5,    "SUM(QTransactions.Balance)",      "#,0.00", bold(10),    R,     Transparent | ResetAfterPrint),
};
// clang-format on

using yvo::report::Band;
using yvo::report::Report;

} // namespace

TFRptTransactions::TFRptTransactions(QObject* parent)
    : QObject(parent), m_report(std::make_unique<Report>(QStringLiteral("QRTransactions"))) {
    setObjectName(QStringLiteral("FRptTransactions"));
    QRTransactions = m_report.get();
    QRTransactions->page = yvo::report::PageSetup::letterPortrait();
    QRTransactions->font = Report::makeFont(10);
    QRTransactions->printIfEmpty = true;
    // Must come before the element and band lookups below, which find only names this call
    // created.
    buildReport(*QRTransactions, kQRTransactions);
    // A date with its time is printed whole, as amounts are.
    QRTransactions->element(u"QRDBText1")->figure = true;
    // The lambda captures this; the report holding it is owned by m_report and dies with the form,
    // so the capture cannot dangle.
    QRTransactions->band(u"QRBand1")->beforePrint = [this](Band& sender, bool& print) {
        QRBand1BeforePrint(sender, print);
    };
}

TFRptTransactions::~TFRptTransactions() = default;

// Null unbinds: the report then gets a null data set and exportTable returns no rows.
void TFRptTransactions::bindDataSet(yvo::db::Query* query) {
    m_dataSet = query ? std::make_unique<QueryDataSet>(*query) : nullptr;
    QRTransactions->setDataSet(m_dataSet.get());
}

// Arguments are unused and the band always prints. Both labels are looked up by name on every
// print, so renaming either in the table breaks this handler.
void TFRptTransactions::QRBand1BeforePrint(Band&, bool&) {
    QRTransactions->element(u"QRLClient")->text = ClientText;
    QRTransactions->element(u"QRLPaidDate")->text = PaidDateText;
}

yvo::exporting::Table TFRptTransactions::exportTable() const {
    using yvo::exporting::ColumnKind;
    // Pairs a column-header label with the detail element printed under it. heading gives the
    // column caption, dataText gives the mask and the field name, and kind tells the spreadsheet
    // how to treat the value.
    struct Cell {
        const char16_t* heading;
        const char16_t* dataText;
        ColumnKind kind;
    };
    // The order here fixes the exported column order and matches the printed order, left to right:
    // Date, Category, Total Due, Total Paid, Balance.
    const Cell cells[] = {
        {u"QRLabel2", u"QRDBText1", ColumnKind::DateTime}, {u"QRLabel3", u"QRDBText2", ColumnKind::Text},
        {u"QRLabel4", u"QRDBText3", ColumnKind::Amount},   {u"QRLabel5", u"QRDBText4", ColumnKind::Amount},
        {u"QRLabel6", u"QRDBText5", ColumnKind::Amount},
    };
    yvo::exporting::Table table;
    // The report caption joined with ": " and ClientText, so a spreadsheet sheet names the client
    // even without the title band.
    table.title = QRTransactions->element(u"QRLabel1")->text + QStringLiteral(": ") + ClientText;
    table.caption = PaidDateText;
    // The columns are built before the unbound check, so even an unbound export carries the
    // headings.
    for (const Cell& cell : cells)
        table.columns.push_back({QRTransactions->element(cell.heading)->text, cell.kind,
                                 QRTransactions->element(cell.dataText)->mask});
    if (!m_dataSet)
        return table;
    // first() rewinds the data set the report itself prints from; after exporting, its cursor sits
    // at eof.
    for (m_dataSet->first(); !m_dataSet->eof(); m_dataSet->next()) {
        yvo::exporting::Table::Row row;
        for (const Cell& cell : cells) {
            // The data element's text is used as the field name, so a column reads exactly the
            // field the report prints, for example amountdue for QRDBText3.
            const QVariant value = m_dataSet->value(QRTransactions->element(cell.dataText)->text);
            // Only Text columns are turned into strings; dates and amounts keep their variant type
            // so the spreadsheet can format them with the column's mask.
            row.values.push_back(cell.kind == ColumnKind::Text ? QVariant(value.toString()) : value);
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}
