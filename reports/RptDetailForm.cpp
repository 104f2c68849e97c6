/*
 * Builds the Detailed report from the kQRClient table and supplies its print-time text. The title
 * and summary bands copy PaidDateText and NetIncomeText into their labels as they print, and each
 * detail row fills its three name labels through shownNames(). exportTable() uses the same
 * shownNames() and the report's own captions and masks, so the exported rows read as the printed
 * ones. The QueryDataSet wraps a query the form does not own, and bindDataSet() must hand each new
 * one to the report at once.
 */
#include "reports/RptDetailForm.h"

#include "data/YVODataModule.h"
#include "platform/db/Query.h"
#include "platform/export/Table.h"
#include "platform/report/Report.h"
#include "reports/QueryDataSet.h"
#include "reports/ReportTable.h"

TFrptDetail* FrptDetail = nullptr;

namespace {

using namespace yvo::reports;
// Short aliases keep the table's align column narrow.
constexpr auto L = Alignment::Left;
constexpr auto R = Alignment::Right;

// QRClient: its bands in the order they print, each followed by its elements in drawing order.
// Millimetres from the band's top-left corner.
// clang-format off
const TableRow kQRClient[] = {
    //          name            left   top   width  height  content                         mask  font         align  options
    band("QRBand1", BandKind::Title, 22.0, kWhite),
    label(      "QRLabel1",     74.7,  2.4,  41.2,  6.4,    "Detailed Report",                    bold(16),    L,     SizedToText),
    label(      "QRLPaidDate",  4.0,   13.9, 21.2,  4.4,    "QRLPaidDate",                        kReportFont, L,     SizedToText),

    groupHeader("QRGroup2", "QDetailReport.Catagory", "QRBGroupFooter", 13.2, kWhite),
    box(        "QRShape9",     3.5,   6.8,  39.7,  6.4),
    box(        "QRShape3",     77.6,  6.8,  38.4,  6.4),
    rules(      "QRShape5",     116.0, 6.8,  33.7,  6.4),
    rules(      "QRShape21",    43.2,  6.8,  34.4,  6.4),
    label(      "QRLabel14",    45.2,  7.5,  28.4,  4.4,    "Last Name",                          bold(10),    L),
    dataText(   "QRDBText1",    4.0,   1.1,  15.4,  4.4,    "Catagory",                     "",   bold(10),    L,     SizedToText | Transparent),
    label(      "QRLabel6",     6.6,   7.5,  18.3,  4.9,    "First Name",                         bold(10),    L,     SizedToText),
    label(      "QRLabel2",     78.1,  7.5,  29.1,  4.4,    "Company",                            bold(10),    L),
    label(      "QRLabel3",     118.5, 7.4,  29.1,  4.5,    "Total Due",                          bold(10),    L),
    box(        "QRShape6",     149.5, 6.8,  34.2,  6.4),
    label(      "QRLabel4",     152.7, 7.4,  29.1,  4.5,    "Total Paid",                         bold(10),    L),

    band("QRBand2", BandKind::Detail, 6.4, kWhite),
    box(        "QRShape8",     149.5, -0.2, 34.2,  6.4),
    rules(      "QRShape7",     116.0, -0.2, 33.5,  6.4),
    box(        "QRShape4",     77.6,  -0.2, 38.4,  6.4),
    rules(      "QRShape2",     42.8,  -0.2, 34.8,  6.4),
    box(        "QRShape1",     3.5,   -0.2, 39.7,  6.4),
    dataText(   "QRDBText5",    118.8, 0.9,  29.3,  4.4,    "TotalDue",                     "#,", regular(8),  R,     Grows),
    dataText(   "QRDBText6",    152.4, 0.9,  29.3,  4.4,    "TotalPaid",                    "#,", regular(8),  R,     Grows),
    label(      "LComp",        78.3,  1.1,  36.6,  4.4,    "LComp",                              regular(8),  L),
    label(      "LLastName",    45.0,  1.1,  31.1,  4.4,    "LastName",                           regular(8),  L),
    label(      "LFirstName",   6.2,   1.1,  31.1,  4.4,    "FirstName",                          regular(8),  L),

    band("QRBGroupFooter", BandKind::GroupFooter, 15.7, kWhite),
    box(        "QRShape11",    115.8, -0.2, 34.0,  8.2),
    box(        "QRShape10",    77.6,  -0.2, 38.4,  8.2),
    label(      "QRLabel5",     80.0,  1.5,  30.0,  4.9,    "Total by Category",                  bold(10),    L,     SizedToText),
    expression( "QRExpr4",      119.1, 1.5,  28.7,  4.4,    "SUM(QDetailReport.TotalDue)",  "#,", bold(10),    R,     Transparent | ResetAfterPrint),
    box(        "QRShape12",    149.5, -0.2, 34.2,  8.2),
    expression( "QRExpr1",      152.1, 1.5,  30.0,  4.4,    "SUM(QDetailReport.TotalPaid)", "#,", bold(10),    R,     Transparent | ResetAfterPrint),

    band("QRBand3", BandKind::Summary, 22.3, kLightGrey),
    label(      "QRLabel7",     4.0,   1.3,  19.2,  4.4,    "Total Due:",                         bold(10),    L,     Transparent),
    label(      "QRLabel8",     4.0,   6.6,  19.2,  4.4,    "Total Paid:",                        bold(10),    L,     Transparent),
    expression( "QRExpr2",      23.6,  1.5,  18.7,  4.4,    "SUM(QDetailReport.TotalDue)",  "#,", bold(10),    R,     Transparent | ResetAfterPrint),
    expression( "QRExpr3",      23.8,  6.8,  18.5,  4.4,    "SUM(QDetailReport.TotalPaid)", "#,", bold(10),    R,     Transparent | ResetAfterPrint),
    label(      "QRLNetIncome", 4.0,   13.7, 102.1, 4.4,    "Net Income: ",                       bold(10),    L,     Transparent),
};
// clang-format on

using yvo::report::Band;
using yvo::report::Report;

} // namespace

// QRClient must point at the report before buildReport() fills it. The bands and elements are
// looked up by name only afterwards, as buildReport() creates them from kQRClient.
TFrptDetail::TFrptDetail(QObject* parent)
    : QObject(parent), m_report(std::make_unique<Report>(QStringLiteral("QRClient"))) {
    setObjectName(QStringLiteral("FrptDetail"));
    QRClient = m_report.get();
    QRClient->page = yvo::report::PageSetup::letterPortrait();
    QRClient->font = Report::makeFont(10);
    QRClient->printIfEmpty = true;
    buildReport(*QRClient, kQRClient);

    QRBand1 = QRClient->band(u"QRBand1");
    QRGroup2 = QRClient->band(u"QRGroup2");
    QRBand2 = QRClient->band(u"QRBand2");
    QRBGroupFooter = QRClient->band(u"QRBGroupFooter");
    QRBand3 = QRClient->band(u"QRBand3");
    QRLPaidDate = QRClient->element(u"QRLPaidDate");
    LComp = QRClient->element(u"LComp");
    LLastName = QRClient->element(u"LLastName");
    LFirstName = QRClient->element(u"LFirstName");
    QRLNetIncome = QRClient->element(u"QRLNetIncome");
    QRLNetIncome->figure = true; // the totals line never loses its last amount

    // The lambdas capture this; they are held by bands of the report that m_report owns, so they
    // go with the form.
    QRBand1->beforePrint = [this](Band& sender, bool& print) { QRBand1BeforePrint(sender, print); };
    QRBand2->beforePrint = [this](Band& sender, bool& print) { QRBand2BeforePrint(sender, print); };
    QRBand3->beforePrint = [this](Band& sender, bool& print) { QRBand3BeforePrint(sender, print); };

    // Without dmYVO the report has no data set until bindDataSet() is called.
    if (dmYVO)
        bindDataSet(dmYVO->QDetailReport);
}

TFrptDetail::~TFrptDetail() = default;

void TFrptDetail::bindDataSet(yvo::db::Query* query) {
    // Assigning m_dataSet destroys the previous QueryDataSet, so the report is given the new
    // pointer, or null, straight after.
    m_dataSet = query ? std::make_unique<QueryDataSet>(*query) : nullptr;
    QRClient->setDataSet(m_dataSet.get());
}

// Read at each print, so a change to PaidDateText between runs shows on the next one.
void TFrptDetail::QRBand1BeforePrint(Band&, bool&) {
    QRLPaidDate->text = PaidDateText;
}

void TFrptDetail::QRBand3BeforePrint(Band&, bool&) {
    QRLNetIncome->text = NetIncomeText;
}

// Fills the three name cells from the current row, restoring coded leading digits where the row's
// flag says so. Only the copies shown change, never the row.
void TFrptDetail::QRBand2BeforePrint(Band&, bool&) {
    // With no data set the name labels keep their last text.
    if (!m_dataSet)
        return;
    const std::array<QString, 3> names = shownNames();
    LComp->text = names[0];
    LFirstName->text = names[1];
    LLastName->text = names[2];
}

// Precondition: m_dataSet is set, and both callers check it. m_places is walked in pairs in the
// order of cells, flag then name: Cnum, company, Fnum, firstname, Lnum, lastname.
std::array<QString, 3> TFrptDetail::shownNames() const {
    yvo::db::Query& query = m_dataSet->query();
    struct Cell {
        const char16_t* flag;
        const char16_t* name;
    };
    const Cell cells[] = {{u"Cnum", u"company"}, {u"Fnum", u"firstname"}, {u"Lnum", u"lastname"}};
    // A cached place is used while its index is in range and the field there still has the
    // recorded name; otherwise the field is found by name, and its index and its own name are
    // kept. The check compares the field's own spelling, so that is what must stay at the index.
    // Example: after a reopen moves company from index 3 to 5, the field at 3 no longer has that
    // name, so the lookup by name runs once and 5 is cached.
    auto field = [&query](FieldPlace& place, const char16_t* name) -> yvo::db::Field& {
        if (place.index >= 0 && place.index < query.fieldCount() &&
            query.field(place.index).name() == place.name)
            return query.field(place.index);
        yvo::db::Field& found = query.fieldByName(name);
        place.index = query.fieldIndex(name);
        place.name = found.name();
        return found;
    };
    std::array<QString, 3> names;
    FieldPlace* place = m_places;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The flag is read before the name from the same row; a set flag only changes a name whose
        // first character is a coded digit.
        const bool coded = field(*place++, cells[i].flag).asBoolean();
        names[i] = field(*place++, cells[i].name).asString();
        if (coded)
            RestoreLeadingDigit(names[i]);
    }
    return names;
}

// Captions come from the report's labels and masks from its data texts, so a change in kQRClient
// reaches the export too.
yvo::exporting::Table TFrptDetail::exportTable() const {
    using yvo::exporting::ColumnKind;
    const auto caption = [this](const char16_t* name) { return QRClient->element(name)->text; };
    const auto mask = [this](const char16_t* name) { return QRClient->element(name)->mask; };
    yvo::exporting::Table table;
    table.title = caption(u"QRLabel1");
    table.caption = PaidDateText;
    table.groupHeading = QStringLiteral("Category");
    table.subtotalLabel = caption(u"QRLabel5");
    table.totalsLine = NetIncomeText;
    table.columns = {{caption(u"QRLabel6")},
                     {caption(u"QRLabel14")},
                     {caption(u"QRLabel2")},
                     {caption(u"QRLabel3"), ColumnKind::Amount, mask(u"QRDBText5")},
                     {caption(u"QRLabel4"), ColumnKind::Amount, mask(u"QRDBText6")}};
    if (!m_dataSet)
        return table;
    // This moves the bound query's cursor, which ends past the last row; first() on a closed query
    // fails with the data layer's error.
    for (m_dataSet->first(); !m_dataSet->eof(); m_dataSet->next()) {
        const std::array<QString, 3> names = shownNames();
        // Columns run first name, last name, company, while shownNames() returns company, first,
        // last; hence names[1], names[2], names[0].
        table.rows.push_back(
            {m_dataSet->value(u"Catagory").toString(),
             {names[1], names[2], names[0], m_dataSet->value(u"TotalDue"), m_dataSet->value(u"TotalPaid")}});
    }
    return table;
}

// Example: a first character of code 163 becomes '0' + 2, the digit 2. Code 171, or a letter such
// as 'A' (65), falls outside 161 to 170, and the name is left alone.
void RestoreLeadingDigit(QString& S) {
    // The billing application codes a leading digit d as the Windows-1252 character 161 + d, which
    // Latin-1 shares (U+00A1 to U+00AA). A name whose flag is set but which does not begin with one
    // was never coded: it stays as stored rather than losing its first letter.
    if (S.isEmpty() || S.at(0).unicode() < 161 || S.at(0).unicode() > 170)
        return;
    S[0] = QChar(u'0' + (S.at(0).unicode() - 161));
}
