#include "platform/report/Painter.h"

#include "platform/io/OutputTarget.h"
#include "platform/report/Layout.h"
#include "platform/report/Page.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <functional>
#include <optional>
#include <stdexcept>

namespace yvo::report {

namespace {

QRectF scaled(const QRectF& rect, double k) {
    return QRectF(rect.x() * k, rect.y() * k, rect.width() * k, rect.height() * k);
}

QPen thinPen() {
    QPen pen(Qt::black, 0, Qt::SolidLine);
    pen.setCosmetic(true);
    return pen;
}

void paintText(QPainter& painter, const Page& page, const TextRun& text, double k) {
    const TextStyle& style = page.style(text);
    const QRectF rect = scaled(text.rect, k);
    if (style.background)
        painter.fillRect(rect, *style.background);
    const QStringList lines = page.lines(text);
    if (lines.isEmpty())
        return;
    painter.save();
    if (style.clip)
        painter.setClipRect(rect, Qt::IntersectClip);
    painter.setFont(style.font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(style.font, painter.device());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        double x = rect.left();
        if (style.alignment & Qt::AlignRight)
            x = rect.right() - metrics.horizontalAdvance(line);
        else if (style.alignment & Qt::AlignHCenter)
            x = rect.center().x() - metrics.horizontalAdvance(line) / 2;
        const double baseline = rect.top() + (double(i) * style.lineHeight + style.ascent) * k;
        painter.drawText(QPointF(x, baseline), line);
    }
    painter.restore();
}

QPageLayout pageLayout(const Page& page) {
    const QSizeF portrait(std::min(page.paper.width(), page.paper.height()),
                          std::max(page.paper.width(), page.paper.height()));
    const auto orientation =
        page.paper.width() > page.paper.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), orientation, QMarginsF());
}

[[noreturn]] void cannotWrite(const QString& fileName, const QString& reason) {
    throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(fileName, reason).toStdString());
}

// The document's metadata as XMP, the only way the PDF writer takes an author.
QByteArray xmpMetadata(const PdfInfo& info, const QDateTime& created) {
    const QString date = created.toString(Qt::ISODate);
    return QStringLiteral(
               "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
               "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
               "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
               "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
               "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>\n"
               "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>\n"
               "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
               "<xmp:CreatorTool>%3</xmp:CreatorTool>\n"
               "<xmp:CreateDate>%4</xmp:CreateDate>\n"
               "<xmp:ModifyDate>%4</xmp:ModifyDate>\n"
               "</rdf:Description>\n"
               "</rdf:RDF>\n"
               "</x:xmpmeta>\n"
               "<?xpacket end='w'?>\n")
        .arg(info.title.toHtmlEscaped(), info.author.toHtmlEscaped(),
             QStringLiteral("Corvessa Report Generator"), date)
        .toUtf8();
}

// Streams pages from next() into fileName; returns the page count.
int writePages(const std::function<std::optional<Page>()>& next, const QString& fileName,
               const PdfInfo& info) {
    io::OutputTarget target(fileName);
    int count = 0;
    {
        QPdfWriter writer(&target.device());
        writer.setCreator(QStringLiteral("Corvessa Report Generator"));
        writer.setTitle(info.title);
        writer.setDocumentXmpMetadata(xmpMetadata(info, QDateTime::currentDateTimeUtc()));
        std::optional<QPainter> painter;
        while (auto page = next()) {
            writer.setPageLayout(pageLayout(*page));
            if (!painter)
                painter.emplace(&writer);
            else if (!writer.newPage())
                cannotWrite(fileName, QStringLiteral("the PDF writer failed"));
            paintPage(*painter, *page, dotsPerMm(writer));
            ++count;
        }
        if (!painter) // a run without pages still gives a valid file of one blank page
            painter.emplace(&writer);
        painter->end();
    }
    target.commit();
    return count;
}

} // namespace

double dotsPerMm(const QPaintDevice& device) {
    return device.logicalDpiX() / 25.4;
}

void paintPage(QPainter& painter, const Page& page, double k) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const DrawItem& item : page.items) {
        if (const auto* rect = std::get_if<RectItem>(&item)) {
            const QRectF area = scaled(rect->rect, k);
            if (rect->fill)
                painter.fillRect(area, *rect->fill);
            if (rect->outline) {
                painter.setPen(thinPen());
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(area);
            }
        } else if (const auto* line = std::get_if<LineItem>(&item)) {
            painter.setPen(thinPen());
            painter.drawLine(QLineF(line->line.p1() * k, line->line.p2() * k));
        } else {
            paintText(painter, page, std::get<TextRun>(item), k);
        }
    }
    painter.restore();
}

void writePdf(const std::vector<Page>& pages, const QString& fileName, const PdfInfo& info) {
    std::size_t next = 0;
    writePages(
        [&]() -> std::optional<Page> {
            if (next >= pages.size())
                return std::nullopt;
            return pages[next++];
        },
        fileName, info);
}

int writePdf(LayoutRun& run, const QString& fileName) {
    return writePages([&run] { return run.nextPage(); }, fileName, {});
}

} // namespace yvo::report
