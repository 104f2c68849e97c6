// What the reports print, as a reader sees it: the screen shows a page's texts where the PDF has
// them at every zoom, and no figure is cut, lost or printed over another text, whatever its size
// or the locale's money format.
#include "app/ReportPreparation.h"
#include "data/OpenAccountDataModule.h"
#include "data/YVODataModule.h"
#include "platform/db/Query.h"
#include "platform/report/Layout.h"
#include "platform/report/Painter.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/Report.h"
#include "platform/report/TextMetrics.h"
#include "reports/RptDetailForm.h"
#include "reports/RptOpenAccount.h"
#include "reports/RptSummaryForm.h"
#include "tests/reports/ReportsTestSupport.h"
#include "tests/support/BillingFixture.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace yvo;
using namespace yvo::test;

namespace {

const QString kCategories = QStringLiteral(
    "INSERT INTO INEXTB VALUES (1, 'Consulting', 'IN'), (2, 'Rent', 'EX'), (3, 'Hosting', 'IN');");

// On 10 March 2024, at a time of day given as a fraction of it.
QString transaction(int id, int client, int product, double due, double paid, double time = 0) {
    return QStringLiteral("INSERT INTO TRANS VALUES (%1, %2, %3, %4, %5, %6);")
        .arg(id)
        .arg(client)
        .arg(product)
        .arg(serial("2024-03-10") + QStringLiteral(" + %1").arg(time, 0, 'f', 12))
        .arg(due, 0, 'f', 2)
        .arg(paid, 0, 'f', 2);
}

// The three reports over one fixture file, run as the report commands run them for March 2024.
struct Reports {
    BillingFixture fixture;
    TdmYVO yvo;
    TdmOpenAccount open;
    TFrptDetail detail;
    TFRptSummary summary;
    TFRptOpenAccount openInvoices;

    explicit Reports(const QString& sql) : fixture("BEGIN;" + kCategories + sql + "COMMIT;") {
        yvo.DataModuleCreate();
        open.DataModuleCreate();
        detail.bindDataSet(yvo.QDetailReport);
        summary.bindDataSet(yvo.QSummary);
        openInvoices.bindDataSet(open.QOpenAccount);
    }

    std::vector<report::Page> runOpenInvoices() {
        open.QOpenAccount->close();
        open.QOpenAccount->open();
        return report::layoutReport(*openInvoices.QRopenAccount);
    }

    std::vector<report::Page> run(bool detailed, const QString& totalsLine) {
        db::Query& query = detailed ? *yvo.QDetailReport : *yvo.QSummary;
        query.close();
        query.parameterByName(QStringLiteral("DATE1")).setValue(shortDate(2024, 3, 1));
        query.parameterByName(QStringLiteral("DATE2")).setValue(shortDate(2024, 3, 31));
        query.open();
        const QString caption =
            "Paid date between " + shortDate(2024, 3, 1) + " to " + shortDate(2024, 3, 31);
        if (detailed) {
            detail.PaidDateText = caption;
            detail.NetIncomeText = totalsLine;
            return report::layoutReport(*detail.QRClient);
        }
        summary.PaidDateText = caption;
        summary.NetIncomeText = totalsLine;
        return report::layoutReport(*summary.QRCat);
    }
};

// Where a text's characters stand on its page, in mm from the paper's corner: its widest line
// from its aligned edge, as many lines as it has, within its rect when clipped.
QRectF inkArea(const report::TextItem& text, report::TextMetrics& metrics) {
    double widest = 0;
    for (const QString& line : text.lines)
        widest = std::max(widest, metrics.font(text.font).width(line));
    double height = double(text.lines.size()) * text.lineHeight;
    if (text.clip) {
        widest = std::min(widest, text.rect.width());
        height = std::min(height, text.rect.height());
    }
    double left = text.rect.left();
    if (text.alignment & Qt::AlignRight)
        left = text.rect.right() - widest;
    else if (text.alignment & Qt::AlignHCenter)
        left = text.rect.center().x() - widest / 2;
    return {left, text.rect.top(), widest, height};
}

// The page's texts alone, without backgrounds, so that only their glyphs leave ink.
report::Page textsOnly(const report::Page& page) {
    report::Page texts;
    texts.paper = page.paper;
    texts.characters = page.characters;
    auto styles = std::make_shared<report::TextStyles>(*page.styles);
    for (report::TextStyle& style : *styles)
        style.background.reset();
    texts.styles = styles;
    for (const report::DrawItem& item : page.items)
        if (std::holds_alternative<report::TextRun>(item))
            texts.items.push_back(item);
    return texts;
}

// The extent of the dark pixels of image within area (mm), in mm; empty when there are none.
QRectF inkWithin(const QImage& image, const QRectF& area, double dotsPerMm) {
    const int left = std::max(0, int(area.left() * dotsPerMm));
    const int right = std::min(image.width() - 1, int(area.right() * dotsPerMm));
    const int top = std::max(0, int(area.top() * dotsPerMm));
    const int bottom = std::min(image.height() - 1, int(area.bottom() * dotsPerMm));
    int x0 = right + 1, x1 = left - 1, y0 = bottom + 1, y1 = top - 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x0 > x1)
        return {};
    return {x0 / dotsPerMm, y0 / dotsPerMm, (x1 + 1 - x0) / dotsPerMm, (y1 + 1 - y0) / dotsPerMm};
}

struct Word {
    QString text;
    QRectF box; // mm
};

// The words of a one-page PDF with their boxes, as pdftotext -bbox finds them.
std::vector<Word> pdfWords(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(30000));
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    constexpr double kMmPerPoint = 25.4 / 72;
    std::vector<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QPointF from(m.captured(1).toDouble() * kMmPerPoint, m.captured(2).toDouble() * kMmPerPoint);
        const QPointF to(m.captured(3).toDouble() * kMmPerPoint, m.captured(4).toDouble() * kMmPerPoint);
        words.push_back({m.captured(5), QRectF(from, to)});
    }
    return words;
}

QImage pdfImage(const QString& pdf, int dpi, const QString& stem) {
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                   QStringLiteral("-singlefile"), pdf, stem});
    EXPECT_TRUE(process.waitForFinished(30000));
    return QImage(stem + QStringLiteral(".pgm"));
}

} // namespace

// One page of the Detailed report: each of its words is drawn at 100, 125 and 200 % where the PDF
// has it, and as far as the PDF has it: a name that nearly fills its cell is whole, one too long
// for it is cut at the same place.
TEST(PrintedPage, EveryZoomShowsEachWordWhereAndAsWholeAsThePdf) {
    Reports reports(
        QStringLiteral(
            "INSERT INTO CLIENTS VALUES (1, 'Samuel', 'Thompson', 'Thompson Consulting Group', 0, 0, 0),"
            " (2, 'Wei', 'Thompson', 'Thompson Yoga Studio Inc.', 0, 0, 0),"
            " (3, 'Ana', 'Lee', 'ThompsonConsultingGroupInternational', 0, 0, 0);") +
        transaction(1, 1, 1, 9371, 9371) + transaction(2, 2, 1, 40623, 33276) +
        transaction(3, 3, 2, 1234567.5, 0));
    const auto pages = reports.run(true, app::netIncomeLine(42647, 0));
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_NE(pages[0].findText(u"Thompson Consulting Group"), nullptr);
    const report::Page page = textsOnly(pages[0]);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    report::writePdf({page}, pdf);
    const std::vector<Word> words = pdfWords(pdf);
    ASSERT_GT(words.size(), 40u);
    for (const int zoom : {100, 125, 200}) {
        const int dpi = 96 * zoom / 100;
        const double k = dpi / 25.4;
        const QImage printed = pdfImage(pdf, dpi, dir.filePath(QString::number(zoom)));
        ASSERT_FALSE(printed.isNull());
        QImage screen(printed.size(), QImage::Format_RGB32);
        screen.fill(Qt::white);
        {
            QPainter painter(&screen);
            report::paintPage(painter, page, k);
        }
        // A pixel and a little: the two rasterisers may tip an edge pixel either way; two pixels
        // up and down, where a comma's thin tail may or may not darken a pixel row.
        const double tolerance = 1 / k + 0.1;
        const double upAndDown = 2 / k + 0.1;
        for (const Word& word : words) {
            SCOPED_TRACE(word.text.toStdString() + " at " + std::to_string(zoom) + " %");
            const QRectF area = word.box.adjusted(-0.4, 0, 0.4, 0);
            const QRectF onPaper = inkWithin(printed, area, k);
            const QRectF onScreen = inkWithin(screen, area, k);
            ASSERT_FALSE(onPaper.isEmpty());
            ASSERT_FALSE(onScreen.isEmpty());
            EXPECT_NEAR(onScreen.left(), onPaper.left(), tolerance);
            EXPECT_NEAR(onScreen.right(), onPaper.right(), tolerance);
            EXPECT_NEAR(onScreen.top(), onPaper.top(), upAndDown);
            EXPECT_NEAR(onScreen.bottom(), onPaper.bottom(), upAndDown);
        }
    }
}

// Huge amounts and long money formats in every locale of the regional table, in the three
// reports: every sum, amount, date and totals line is printed whole on the paper at 6 pt or more,
// crosses no rule of its row and covers no other text.
TEST(PrintedPage, EveryFigureIsWholeInsideItsFrameAndCoversNoOtherText) {
    enum class Kind { Detailed, Summary, OpenInvoices };
    struct Amounts {
        double due; // of each of the three transactions of the one client
        double paid;
    };
    const Amounts amounts[] = {
        {1e3, 5e2},                           // the designed places
        {2'500'000'000.31, 2'499'529'990.31}, // grand totals past their boxes
        {4e14, 3e14},                         // detail amounts past theirs too
        {99'999'999'999'998.98, 0},           // a balance of seventeen digits
    };
    const char* const locales[] = {"en_US", "de_DE", "de_CH", "ja_JP", "ar_EG",
                                   "fa_IR", "mr_IN", "ne_NP", "my_MM", "dz_BT"};
    for (const char* locale : locales)
        for (const Kind kind : {Kind::Detailed, Kind::Summary, Kind::OpenInvoices})
            for (const Amounts& a : amounts) {
                SCOPED_TRACE(std::string(locale) + " report " + std::to_string(int(kind)) + " due " +
                             std::to_string(a.due));
                LocaleScope scope{QLocale(QString::fromLatin1(locale))};
                // The last one at 12:59:54, a date with its time in Open Invoices.
                Reports reports(QStringLiteral("INSERT INTO CLIENTS VALUES (1, 'Samuel', 'Thompson', "
                                               "'Thompson Yoga', 0, 0, 0);") +
                                transaction(1, 1, 1, a.due, a.paid) + transaction(2, 1, 2, a.due, a.paid) +
                                transaction(3, 1, 3, a.due, a.paid, 46794.0 / 86400));
                const double income = 2 * a.paid;
                const double expense = a.paid;
                const QString totalsLine = app::netIncomeLine(income, expense);
                const auto pages = kind == Kind::OpenInvoices
                                       ? reports.runOpenInvoices()
                                       : reports.run(kind == Kind::Detailed, totalsLine);
                if (pages.size() != 1) {
                    ADD_FAILURE() << pages.size() << " pages";
                    continue;
                }
                const report::Page& page = pages.front();
                const QString mask = kind == Kind::Detailed  ? QStringLiteral("#,")
                                     : kind == Kind::Summary ? QStringLiteral("0.00")
                                                             : QStringLiteral("#,0.00");
                QStringList figures = {text::formatMask(a.due, mask), text::formatMask(a.paid, mask),
                                       text::formatMask(3 * a.due, mask), text::formatMask(3 * a.paid, mask)};
                if (kind == Kind::OpenInvoices)
                    figures << text::formatMask(a.due - a.paid, mask)
                            << text::formatMask(3 * (a.due - a.paid), mask)
                            << text::formatDateTime(QDateTime(QDate(2024, 3, 10), QTime(12, 59, 54)));
                else
                    figures << totalsLine;
                report::TextMetrics metrics;
                const QRectF paper(QPointF(0, 0), page.paper);
                std::vector<QLineF> rules;
                for (const report::DrawItem& item : page.items)
                    if (const auto* line = std::get_if<report::LineItem>(&item);
                        line && qFuzzyCompare(line->line.x1(), line->line.x2()))
                        rules.push_back(line->line);
                for (const QString& figure : figures) {
                    SCOPED_TRACE(figure.toStdString());
                    if (figure.isEmpty()) // none paid: the Detailed report's mask prints nothing
                        continue;
                    // Whole, on one line or broken into several.
                    const report::TextItem* text = nullptr;
                    for (const report::TextItem* printed : page.texts())
                        if (printed->text() == figure || printed->lines.join(QString()) == figure)
                            text = printed;
                    if (!text) {
                        ADD_FAILURE() << "not printed";
                        continue;
                    }
                    report::TextItem unclipped = *text;
                    unclipped.clip = false;
                    const QRectF whole = inkArea(unclipped, metrics);
                    EXPECT_TRUE(paper.contains(whole));
                    if (text->clip) {
                        EXPECT_TRUE(text->rect.adjusted(-1e-3, -1e-3, 1e-3, 1e-3).contains(whole));
                    }
                    EXPECT_GE(text->font.pointSizeF(), 6.0);
                    for (const QLineF& rule : rules)
                        EXPECT_FALSE(rule.x1() > whole.left() && rule.x1() < whole.right() &&
                                     std::max(rule.y1(), rule.y2()) > whole.top() &&
                                     std::min(rule.y1(), rule.y2()) < whole.bottom())
                            << "crosses the rule at " << rule.x1() << " mm";
                }
                const auto texts = page.texts();
                for (std::size_t i = 0; i < texts.size(); ++i)
                    for (std::size_t j = i + 1; j < texts.size(); ++j) {
                        if (texts[i]->lines.isEmpty() || texts[j]->lines.isEmpty())
                            continue;
                        const QRectF a = inkArea(*texts[i], metrics);
                        const QRectF b = inkArea(*texts[j], metrics);
                        EXPECT_FALSE(a.intersects(b))
                            << texts[i]->text().toStdString() << " covers " << texts[j]->text().toStdString();
                    }
            }
}
