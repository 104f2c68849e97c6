/*
 * Turns a report's page setup into a printer layout, maps the print dialog's range to 0-based
 * pages, prints pages from a PageStore, and builds PDF file names. printPages reads the paper size
 * from the printer's layout, so setUpPrinter has to come first; any page larger than that paper is
 * scaled down. QPrinter numbers pages from 1, and printedRange converts them. printPages clamps
 * the range it gets to the store once more.
 */
#include "platform/preview/Output.h"

#include "platform/report/PageRecords.h"
#include "platform/report/Painter.h"
#include "platform/report/Report.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace yvo::preview {

void setUpPrinter(QPrinter& printer, const report::PageSetup& page) {
    // The size is given portrait, shorter side as width, and the orientation is set apart. So a
    // 297 × 210 mm landscape paper becomes a 210 × 297 size turned landscape. FuzzyMatch lets Qt
    // pick a standard named size close to it.
    const QSizeF portrait(std::min(page.paper.width(), page.paper.height()),
                          std::max(page.paper.width(), page.paper.height()));
    const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    const auto orientation = page.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait;
    const QMarginsF margins(page.leftMargin, page.topMargin, page.rightMargin, page.bottomMargin);
    printer.setPageLayout(QPageLayout(size, orientation, margins, QPageLayout::Millimeter));
}

std::pair<int, int> printedRange(const QPrinter& printer, int current, int count) {
    switch (printer.printRange()) {
    case QPrinter::CurrentPage:
        return {current, current};
    case QPrinter::PageRange:
        // fromPage and toPage are 1-based. For example, pages 2–5 of a 3-page report give {1, 2}.
        return {std::max(0, printer.fromPage() - 1), std::min(count, printer.toPage()) - 1};
    case QPrinter::AllPages:
    // A selection means nothing here and prints every page, as AllPages does.
    case QPrinter::Selection:
        break;
    }
    return {0, count - 1};
}

void printPages(QPrinter& printer, const report::PageStore& pages, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, pages.size() - 1);
    if (from > to)
        return;
    // Painter coordinates then start at the paper's corner, not inside the layout's margins.
    printer.setFullPage(true);
    // When the driver makes the copies, one pass is printed. Otherwise the whole range is
    // repeated, e.g. 2 copies of pages 1–3 print 1, 2, 3, 1, 2, 3.
    const int copies = printer.supportsMultipleCopies() ? 1 : printer.copyCount();
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("The printer could not be started");
    const double k = report::dotsPerMm(printer);
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    bool first = true;
    for (int copy = 0; copy < copies; ++copy)
        for (int index = from; index <= to; ++index) {
            // begin() already opened the first page, so newPage comes only before each later one.
            if (!first && !printer.newPage())
                throw std::runtime_error("The printer failed");
            first = false;
            const report::Page page = pages.page(index);
            // fit never exceeds 1: a page is only shrunk. For example, a 297 mm high page on 279.4
            // mm high paper gets about 0.94, if the width allows.
            const double fit =
                std::min({1.0, paper.width() / page.paper.width(), paper.height() / page.paper.height()});
            painter.save();
            painter.scale(fit, fit);
            report::paintPage(painter, page, k);
            painter.restore();
        }
    painter.end();
}

QString withSuffix(const QString& fileName, QStringView suffix) {
    // A name that ends in a suffix of its own ("q1.txt", "YVO.mdb") is kept as typed; the digits after
    // the dots of a date ("Bericht 1.1.2025") are no suffix.
    const QString typed = QFileInfo(fileName).suffix();
    // QFileInfo takes the suffix after the last dot. A name without a dot has an empty suffix and
    // so gets the suffix added.
    if (std::any_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.isLetter(); }))
        return fileName;
    return fileName + suffix.toString();
}

QString withPdfSuffix(const QString& fileName) {
    return withSuffix(fileName, u".pdf");
}

QString suggestedFileName(const QString& documentName) {
    // Each run of these characters becomes one dash, then simplified() trims and collapses
    // whitespace. For example, "Sales: Q1/Q2" becomes "Sales- Q1-Q2.pdf". A name left empty falls
    // back to "Report".
    static const QRegularExpression refused(QStringLiteral(R"([/\\:*?"<>|]+)"));
    QString name = documentName;
    name.replace(refused, QStringLiteral("-"));
    name = name.simplified();
    return withPdfSuffix(name.isEmpty() ? QStringLiteral("Report") : name);
}

} // namespace yvo::preview
