/*
 * Builds the Outstanding Invoices report from the kQRopenAccount table on a landscape letter page
 * and binds it to the open-account query when that module exists. No band has a print-time
 * callback: each printed value comes from a data text or a SUM expression in the table.
 * exportTable() reads the built report back. Each column takes its heading's text and its data
 * text's mask, and each row reads the field whose name is that data text's text, so the export
 * follows the table.
 */
#include "reports/RptOpenAccount.h"

#include "data/OpenAccountDataModule.h"
#include "platform/export/Table.h"
#include "platform/report/Report.h"
#include "reports/QueryDataSet.h"
#include "reports/ReportTable.h"

TFRptOpenAccount* FRptOpenAccount = nullptr;

namespace {

using namespace yvo::reports;
// Short aliases keep the table's align column narrow.
constexpr auto L = Alignment::Left;
constexpr auto R = Alignment::Right;

// QRopenAccount: its bands in the order they print, each followed by its elements in the form's
// declaration order, which is the order they are drawn in. Millimetres from the band's top-left
// corner. Lines are given where they are drawn: hLine(name, y, from x, to x), vLine(name, x, from y, to y).
// clang-format off
const TableRow kQRopenAccount[] = {
    //          name         left   top   width  height  content                         mask      font         align  options
    band("QRBand1", BandKind::Title, 11.1, kWhite),
    label(      "QRLabel2",  98.4,  2.4,  57.1,  6.6,    "Outstanding Invoices",                   bold(16),    L,     SizedToText),

    band("QRBand2", BandKind::ColumnHeader, 12.7, kWhite),
    label(      "QRLabel6",  2.9,   7.1,  18.3,  4.5,    "First Name",                             bold(10),    L,     SizedToText),
    label(      "QRLabel14", 40.0,  7.4,  31.0,  4.5,    "Last Name",                              bold(10),    L),
    label(      "QRLabel1",  75.7,  7.4,  23.3,  4.5,    "Company",                                bold(10),    L),
    label(      "QRLabel3",  191.6, 7.4,  17.2,  4.5,    "Total Due",                              bold(10),    R),
    label(      "QRLabel4",  210.3, 7.4,  19.3,  4.5,    "Total Paid",                             bold(10),    R),
    label(      "QRLabel5",  234.3, 7.4,  17.2,  4.5,    "Balance",                                bold(10),    R),
    label(      "QRLabel7",  105.3, 7.4,  21.4,  4.5,    "Category",                               bold(10),    L),
    label(      "QRLabel8",  167.5, 7.1,  15.6,  4.5,    "Date",                                   bold(10),    R),
    hLine(      "QRShape6",  12.6,  1.3,  253.5),
    hLine(      "QRShape7",  6.0,   1.3,  253.5),
    vLine(      "QRShape8",  1.3,   6.1,  12.4),
    vLine(      "QRShape9",  37.8,  6.1,  12.4),
    vLine(      "QRShape10", 73.6,  6.1,  12.4),
    vLine(      "QRShape11", 103.2, 6.1,  12.4),
    vLine(      "QRShape12", 162.5, 6.1,  12.4),
    vLine(      "QRShape15", 186.0, 6.1,  12.4),
    vLine(      "QRShape19", 210.6, 6.1,  12.4),
    vLine(      "QRShape20", 233.6, 6.1,  12.4),
    vLine(      "QRShape21", 253.5, 6.1,  12.4),

    band("QRBand3", BandKind::Detail, 6.6, kWhite),
    vLine(      "QRShape13", 37.8,  0.0,  6.3),
    dataText(   "QRDBText1", 2.4,   1.1,  15.3,  4.5,    "first name",                   "",       kReportFont, L,     SizedToText),
    dataText(   "QRDBText2", 40.5,  1.1,  15.3,  4.8,    "last name",                    "",       kReportFont, L,     SizedToText),
    dataText(   "QRDBText3", 75.4,  1.1,  14.3,  4.8,    "company",                      "",       kReportFont, L,     SizedToText),
    dataText(   "QRDBText4", 105.6, 1.1,  13.5,  4.8,    "category",                     "",       kReportFont, L,     SizedToText),
    dataText(   "QRDBText5", 177.5, 1.1,  7.4,   4.5,    "Date",                         "",       kReportFont, R,     SizedToText),
    dataText(   "QRDBText6", 187.5, 0.9,  21.9,  4.5,    "amountdue",                    "#,0.00", kReportFont, R,     NoWordWrap),
    dataText(   "QRDBText7", 214.0, 1.1,  18.0,  4.5,    "amountpaid",                   "#,0.00", kReportFont, R,     SizedToText),
    dataText(   "QRDBText8", 238.9, 1.1,  12.7,  4.5,    "Balance",                      "#,0.00", kReportFont, R,     SizedToText),
    hLine(      "QRShape16", 6.5,   1.3,  253.5),
    vLine(      "QRShape14", 162.5, 0.0,  6.3),
    vLine(      "QRShape17", 186.0, 0.0,  6.3),
    vLine(      "QRShape18", 253.5, 0.0,  6.3),
    vLine(      "QRShape1",  233.6, 0.0,  6.3),
    vLine(      "QRShape2",  210.6, 0.0,  6.3),
    vLine(      "QRShape3",  103.2, 0.0,  6.3),
    vLine(      "QRShape4",  73.6,  0.0,  6.3),
    vLine(      "QRShape5",  1.3,   0.0,  6.3),

    band("QRBand4", BandKind::Summary, 22.8, kLightGrey),
    label(      "QRLabel9",  4.0,   2.6,  19.3,  4.5,    "Total Due:",                             bold(10),    L,     Transparent),
    label(      "QRLabel10", 4.0,   8.2,  19.3,  4.5,    "Total Paid:",                            bold(10),    L,     Transparent),
    expression( "QRExpr2",   36.8,  2.6,  18.8,  4.5,    "SUM(QOpenAccount.AmountDue)",  "#,0.00", bold(10),    R,     Transparent | ResetAfterPrint),
    expression( "QRExpr3",   36.5,  8.2,  18.5,  4.5,    "SUM(QOpenAccount.AmountPaid)", "#,0.00", bold(10),    R,     Transparent | ResetAfterPrint),
    label(      "QRLabel11", 4.0,   13.8, 27.0,  4.5,    "Total Balance:",                         bold(10),    L,     Transparent),
    expression( "QRExpr1",   36.5,  14.0, 18.5,  4.5,    "SUM(QOpenAccount.Balance)",    "#,0.00", bold(10),    R,     Transparent | ResetAfterPrint),
};
// clang-format on

} // namespace

// Everything looked up by name below exists only after buildReport() has made it from
// kQRopenAccount.
TFRptOpenAccount::TFRptOpenAccount(QObject* parent)
    : QObject(parent), m_report(std::make_unique<yvo::report::Report>(QStringLiteral("QRopenAccount"))) {
    setObjectName(QStringLiteral("FRptOpenAccount"));
    QRopenAccount = m_report.get();
    // Letter landscape, 279.4 mm wide, takes the bands' rules, which reach 253.5 mm from the
    // band's left edge.
    QRopenAccount->page = yvo::report::PageSetup::letterLandscape();
    QRopenAccount->documentName = QStringLiteral("Open Invoices");
    QRopenAccount->font = yvo::report::Report::makeFont(10);
    QRopenAccount->printIfEmpty = true;
    buildReport(*QRopenAccount, kQRopenAccount);
    // A date with its time is printed whole within the Date column, as amounts are in theirs.
    QRopenAccount->element(u"QRDBText5")->figure = true;
    QRBand1 = QRopenAccount->band(u"QRBand1");
    QRBand2 = QRopenAccount->band(u"QRBand2");
    QRBand3 = QRopenAccount->band(u"QRBand3");
    QRBand4 = QRopenAccount->band(u"QRBand4");
    // Without dmOpenAccount the report stays unbound until bindDataSet() is called.
    if (dmOpenAccount)
        bindDataSet(dmOpenAccount->QOpenAccount);
}

TFRptOpenAccount::~TFRptOpenAccount() = default;

void TFRptOpenAccount::bindDataSet(yvo::db::Query* query) {
    // The assignment destroys the previous QueryDataSet, so the report gets the new pointer, or
    // null when query is null, straight after.
    m_dataSet = query ? std::make_unique<QueryDataSet>(*query) : nullptr;
    QRopenAccount->setDataSet(m_dataSet.get());
}

yvo::exporting::Table TFRptOpenAccount::exportTable() const {
    using yvo::exporting::ColumnKind;
    // The detail band's data texts in column order, each under its heading.
    struct Cell {
        // Name of the column header label that gives the column its caption.
        const char16_t* heading;
        // Name of the detail band data text; its text is the field read for the column, and its
        // mask becomes the column's mask.
        const char16_t* dataText;
        // Text, DateTime or Amount; only Text changes the value read, turning it into a string.
        ColumnKind kind;
    };
    // Pairs run left to right as printed, each heading's left edge lying by its data text's, from
    // First Name at 2.9 and 2.4 to Balance at 234.3 and 238.9.
    const Cell cells[] = {
        {u"QRLabel6", u"QRDBText1", ColumnKind::Text},     {u"QRLabel14", u"QRDBText2", ColumnKind::Text},
        {u"QRLabel1", u"QRDBText3", ColumnKind::Text},     {u"QRLabel7", u"QRDBText4", ColumnKind::Text},
        {u"QRLabel8", u"QRDBText5", ColumnKind::DateTime}, {u"QRLabel3", u"QRDBText6", ColumnKind::Amount},
        {u"QRLabel4", u"QRDBText7", ColumnKind::Amount},   {u"QRLabel5", u"QRDBText8", ColumnKind::Amount},
    };
    yvo::exporting::Table table;
    // The title band's label, "Outstanding Invoices" as the table sets it.
    table.title = QRopenAccount->element(u"QRLabel2")->text;
    for (const Cell& cell : cells) {
        // Amount columns take "#,0.00" here; the text and date columns take an empty mask.
        const yvo::report::Element* data = QRopenAccount->element(cell.dataText);
        table.columns.push_back({QRopenAccount->element(cell.heading)->text, cell.kind, data->mask});
    }
    // Without a data set the table has its title and columns but no rows.
    if (!m_dataSet)
        return table;
    // This moves the bound query's cursor past the last row; first() on a closed query fails with
    // the data layer's error.
    for (m_dataSet->first(); !m_dataSet->eof(); m_dataSet->next()) {
        yvo::exporting::Table::Row row;
        for (const Cell& cell : cells) {
            // The field name is read from the element for each cell, for example "amountdue" for
            // QRDBText6.
            const QVariant value = m_dataSet->value(QRopenAccount->element(cell.dataText)->text);
            // Text columns become strings, so a null name exports as an empty string; dates and
            // amounts keep their QVariant type.
            row.values.push_back(cell.kind == ColumnKind::Text ? QVariant(value.toString()) : value);
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}
