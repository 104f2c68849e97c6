/*
 * Builds the Summary report from the declarative kQRCat table and wires two band handlers that
 * copy the caller's PaidDateText and NetIncomeText into their labels as those bands print. The
 * constructor creates the report, sets page, font and printIfEmpty, builds every band and element
 * from the table, and only then looks bands and elements up by name, so every name it looks up
 * must appear in kQRCat. bindDataSet swaps the owned QueryDataSet wrapper and points the report at
 * it. exportTable reads the same captions and masks off the built report and walks that data set.
 * Set both strings before printing or exporting, because the handlers and exportTable read them
 * only when called.
 */
#include "reports/RptSummaryForm.h"

#include "data/YVODataModule.h"
#include "platform/export/Table.h"
#include "platform/report/Report.h"
#include "reports/QueryDataSet.h"
#include "reports/ReportTable.h"

// Nothing in this file assigns it, so it stays null until the code that creates the form stores it
// here.
TFRptSummary* FRptSummary = nullptr;

namespace {

using namespace yvo::reports;
// One-letter aliases keep the align column of the table below narrow.
constexpr auto L = Alignment::Left;
constexpr auto R = Alignment::Right;

// QRCat: its bands in the order they print, each followed by its elements in drawing order.
// Millimetres from the band's top-left corner.
// clang-format off
const TableRow kQRCat[] = {
    //          name            left   top   width  height  content               mask    font         align  options
    band("QRBand1", BandKind::Title, 25.7, kWhite),
    label(      "QRLabel1",     78.1,  2.4,  34.4,  5.3,    "Summary Report",             bold(12),    L,     SizedToText),
    label(      "QRLPaidDate",  4.0,   13.8, 21.2,  4.5,    "QRLPaidDate",                kReportFont, L,     SizedToText),

    groupHeader("QRGroup2", "QSummary.strType", "GF", 17.7, kWhite),
    box(        "QRShape6",     133.3, 11.4, 34.1,  6.3),
    label(      "QRLabel4",     135.7, 12.2, 29.1,  5.3,    "Total Paid",                 bold(12),    L),
    rules(      "QRShape5",     96.8,  11.4, 36.2,  6.3),
    label(      "QRLabel3",     99.5,  11.9, 29.1,  5.3,    "Total Due",                  bold(12),    L),
    box(        "QRShape9",     23.3,  11.4, 74.3,  6.3),
    label(      "QRLabel6",     25.7,  11.9, 18.8,  5.3,    "Category",                   bold(12),    L,     SizedToText),
    dataText(   "QRDBText1",    4.0,   1.1,  12.4,  4.5,    "strType",            "",     bold(10),    L,     SizedToText | Transparent),

    band("QRBand2", BandKind::Detail, 6.1, kWhite),
    box(        "QRShape3",     133.3, -0.3, 34.1,  6.1),
    rules(      "QRShape2",     97.6,  -0.3, 35.7,  6.1),
    box(        "QRShape1",     23.3,  -0.3, 74.3,  6.1),
    dataText(   "QRDBText3",    25.4,  0.8,  70.1,  4.5,    "Category",           "",     regular(10), L,     Grows),
    dataText(   "QRDBText2",    99.2,  0.8,  32.5,  4.5,    "Due",                "0.00", regular(10), R,     Grows),
    dataText(   "QRDBText5",    135.7, 0.8,  29.4,  4.5,    "Paid",               "0.00", regular(10), R,     Grows),

    band("GF", BandKind::GroupFooter, 16.4, kWhite),
    box(        "QRShape11",    133.3, -0.3, 34.1,  6.1),
    rules(      "QRShape12",    97.6,  -0.3, 36.2,  6.1),
    box(        "QRShape13",    61.4,  -0.3, 36.2,  6.1),
    label(      "QRLabel5",     70.1,  0.5,  7.9,   4.8,    "SUM",                        bold(10),    L,     SizedToText),
    expression( "QRExpr5",      103.5, 0.5,  28.6,  4.5,    "SUM(QSummary.Due)",  "0.00", bold(10),    R,     Transparent | ResetAfterPrint),
    expression( "QRExpr3",      137.8, 0.5,  27.5,  4.5,    "SUM(QSummary.Paid)", "0.00", bold(10),    R,     Transparent | ResetAfterPrint),

    band("QRBSummary", BandKind::Summary, 22.2, kLightGrey),
    label(      "QRLabel7",     4.0,   1.3,  19.2,  4.4,    "Total Due:",                 bold(10),    L,     Transparent),
    label(      "QRLabel8",     4.0,   6.6,  19.2,  4.4,    "Total Paid:",                bold(10),    L,     Transparent),
    expression( "QRExpr2",      23.5,  1.6,  25.4,  4.5,    "SUM(QSummary.Due)",  "0.00", bold(10),    R,     Transparent | ResetAfterPrint),
    expression( "QRExpr1",      23.8,  6.9,  25.1,  4.5,    "SUM(QSummary.Paid)", "0.00", bold(10),    R,     Transparent | ResetAfterPrint),
    label(      "QRLNetIncome", 4.0,   13.7, 102.1, 4.4,    "Net Income: ",               bold(10),    L,     Transparent),
};
// clang-format on

using yvo::report::Band;
using yvo::report::Report;

} // namespace

TFRptSummary::TFRptSummary(QObject* parent)
    : QObject(parent), m_report(std::make_unique<Report>(QStringLiteral("QRCat"))) {
    setObjectName(QStringLiteral("FRptSummary"));
    // A non-owning alias: m_report owns the report, so the pointer stays valid for the form's
    // lifetime.
    QRCat = m_report.get();
    QRCat->page = yvo::report::PageSetup::letterPortrait();
    QRCat->font = Report::makeFont(10);
    QRCat->printIfEmpty = true;
    // Must run before the lookups below, which only find names this call has created from kQRCat.
    buildReport(*QRCat, kQRCat);

    // Each name here must match a band or element name in kQRCat, since the pointers are used
    // later without checks.
    QRBand1 = QRCat->band(u"QRBand1");
    QRGroup2 = QRCat->band(u"QRGroup2");
    QRBand2 = QRCat->band(u"QRBand2");
    GF = QRCat->band(u"GF");
    QRBSummary = QRCat->band(u"QRBSummary");
    QRLPaidDate = QRCat->element(u"QRLPaidDate");
    QRLNetIncome = QRCat->element(u"QRLNetIncome");
    QRLNetIncome->figure = true; // the totals line never loses its last amount

    // The lambdas capture this; the report they are stored in is owned by m_report and dies with
    // the form, so they cannot outlive it.
    QRBand1->beforePrint = [this](Band& sender, bool& print) { QRBand1BeforePrint(sender, print); };
    QRBSummary->beforePrint = [this](Band& sender, bool& print) { QRBSummaryBeforePrint(sender, print); };

    // Without dmYVO the report stays unbound until someone calls bindDataSet.
    if (dmYVO)
        bindDataSet(dmYVO->QSummary);
}

TFRptSummary::~TFRptSummary() = default;

void TFRptSummary::bindDataSet(yvo::db::Query* query) {
    // The form owns the wrapper; the report only gets its raw pointer, which is null when query is
    // null.
    m_dataSet = query ? std::make_unique<QueryDataSet>(*query) : nullptr;
    QRCat->setDataSet(m_dataSet.get());
}

// Both arguments are unused and the band always prints; only the caption is refreshed from
// PaidDateText.
void TFRptSummary::QRBand1BeforePrint(Band&, bool&) {
    QRLPaidDate->text = PaidDateText;
}

// Refreshes the totals line from NetIncomeText each time the summary band prints.
void TFRptSummary::QRBSummaryBeforePrint(Band&, bool&) {
    QRLNetIncome->text = NetIncomeText;
}

yvo::exporting::Table TFRptSummary::exportTable() const {
    using yvo::exporting::ColumnKind;
    // Both lambdas dereference element() unchecked, so every name passed to them must exist in
    // kQRCat.
    const auto caption = [this](const char16_t* name) { return QRCat->element(name)->text; };
    const auto mask = [this](const char16_t* name) { return QRCat->element(name)->mask; };
    yvo::exporting::Table table;
    table.title = caption(u"QRLabel1");
    table.caption = PaidDateText;
    // The group heading is fixed here rather than read from the report, which has no caption for
    // the strType column.
    table.groupHeading = QStringLiteral("Type");
    table.subtotalLabel = caption(u"QRLabel5");
    table.totalsLine = NetIncomeText;
    table.columns = {{caption(u"QRLabel6")},
                     {caption(u"QRLabel3"), ColumnKind::Amount, mask(u"QRDBText2")},
                     {caption(u"QRLabel4"), ColumnKind::Amount, mask(u"QRDBText5")}};
    // Unbound, the table still carries its title, captions and three columns but no rows.
    if (!m_dataSet)
        return table;
    // first() rewinds the same data set the report prints from, so exporting leaves its cursor at
    // eof. Each row's first value, strType, is the group key; the other three fill Category, Total
    // Due and Total Paid in column order.
    for (m_dataSet->first(); !m_dataSet->eof(); m_dataSet->next())
        table.rows.push_back({m_dataSet->value(u"strType").toString(),
                              {m_dataSet->value(u"Category").toString(), m_dataSet->value(u"Due"),
                               m_dataSet->value(u"Paid")}});
    return table;
}
