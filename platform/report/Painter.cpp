#include "platform/report/Painter.h"

#include "platform/io/OutputTarget.h"
#include "platform/report/Layout.h"
#include "platform/report/Page.h"
#include "platform/report/PageRecords.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <deque>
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

} // namespace

// The widths of the lines painted so far, measured once per font and text with the device's own
// metrics: glyphs are placed by those, and names and amounts come back page after page.
class PagePainter::Widths {
public:
    double width(const QFont& font, const QPaintDevice* device, const QString& line) {
        Font* slot = nullptr;
        for (Font& known : m_fonts)
            if (known.font == font)
                slot = &known;
        if (!slot)
            slot = &m_fonts.emplace_back(font, device);
        if (const auto found = slot->widths.constFind(line); found != slot->widths.cend())
            return *found;
        if (slot->widths.size() >= kMaxKept)
            slot->widths.clear();
        return *slot->widths.insert(line, slot->metrics.horizontalAdvance(line));
    }

private:
    static constexpr qsizetype kMaxKept = 1 << 16;
    struct Font {
        Font(const QFont& f, const QPaintDevice* device) : font(f), metrics(f, device) {}
        QFont font;
        QFontMetricsF metrics;
        QHash<QString, double> widths;
    };
    std::deque<Font> m_fonts;
};

PagePainter::PagePainter(QPainter& painter, double dotsPerMm)
    : m_painter(painter), m_k(dotsPerMm), m_widths(std::make_unique<Widths>()) {}

PagePainter::~PagePainter() = default;

void PagePainter::paint(const Page& page) {
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_painter.setPen(thinPen());
    m_painter.setBrush(Qt::NoBrush);
    m_page = &page;
    m_outerClip = m_painter.hasClipping();
    m_brush.reset();
    m_style.reset();
    for (const DrawItem& item : page.items)
        std::visit([this](const auto& drawn) { paint(drawn); }, item);
    clipTo(nullptr);
    m_page = nullptr;
    m_painter.restore();
}

void PagePainter::paint(const RectItem& item) {
    clipTo(nullptr);
    const QRectF area = scaled(item.rect, m_k);
    if (!item.outline) {
        if (item.fill)
            m_painter.fillRect(area, *item.fill);
        return;
    }
    useBrush(item.fill);
    m_painter.drawRect(area);
}

void PagePainter::paint(const LineItem& item) {
    clipTo(nullptr);
    m_painter.drawLine(QLineF(item.line.p1() * m_k, item.line.p2() * m_k));
}

void PagePainter::paint(const TextRun& run) {
    const TextStyle& style = m_page->style(run);
    const QRectF rect = scaled(run.rect, m_k);
    if (style.background) {
        clipTo(nullptr);
        m_painter.fillRect(rect, *style.background);
    }
    const QStringList lines = m_page->lines(run);
    if (lines.isEmpty())
        return;
    // Only a text that may reach past its rect needs the clip. Its width was measured at the
    // layout's resolution; on a fine device (a printer, PDF) glyphs are at most a per cent or two
    // wider, so a line near the edge is measured on the device. On a screen, font sizes rounded
    // to whole pixels can make glyphs much wider: there every clipped text keeps its clip.
    constexpr double kFineDotsPerMm = 300 / 25.4;
    constexpr double kDeviceMargin = 1.02;
    bool fits = m_k >= kFineDotsPerMm && double(lines.size()) * style.lineHeight <= run.rect.height() + 1e-6;
    if (fits && style.clip && run.width * kDeviceMargin > run.rect.width())
        for (const QString& line : lines)
            fits = fits && m_widths->width(style.font, m_painter.device(), line) <= rect.width();
    clipTo(style.clip && !fits ? &rect : nullptr);
    useFont(run.style);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        double x = rect.left();
        if (style.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
            const double width = m_widths->width(style.font, m_painter.device(), line);
            x = style.alignment & Qt::AlignRight ? rect.right() - width : rect.center().x() - width / 2;
        }
        const double baseline = rect.top() + (double(i) * style.lineHeight + style.ascent) * m_k;
        m_painter.drawText(QPointF(x, baseline), line);
    }
}

void PagePainter::useBrush(const std::optional<QColor>& fill) {
    if (fill == m_brush)
        return;
    m_painter.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
    m_brush = fill;
}

void PagePainter::useFont(quint32 style) {
    if (m_style == style)
        return;
    const QFont& font = m_page->styles->at(style).font;
    if (!m_style || font != m_page->styles->at(*m_style).font)
        m_painter.setFont(font);
    m_style = style;
}

// Within a clip the page did not set itself, each clipped text gets its own saved state.
void PagePainter::clipTo(const QRectF* rect) {
    if (m_clipped && rect && *rect == m_clip)
        return;
    if (m_clipped) {
        if (m_outerClip) {
            m_painter.restore();
            m_style.reset();
            m_brush.reset();
        } else if (!rect) {
            m_painter.setClipping(false);
        }
        m_clipped = false;
    }
    if (!rect)
        return;
    if (m_outerClip) {
        m_painter.save();
        m_painter.setClipRect(*rect, Qt::IntersectClip);
    } else {
        m_painter.setClipRect(*rect, Qt::ReplaceClip);
    }
    m_clipped = true;
    m_clip = *rect;
}

namespace {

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
        std::optional<PagePainter> pagePainter;
        while (auto page = next()) {
            writer.setPageLayout(pageLayout(*page));
            if (!painter) {
                painter.emplace(&writer);
                pagePainter.emplace(*painter, dotsPerMm(writer));
            } else if (!writer.newPage()) {
                cannotWrite(fileName, QStringLiteral("the PDF writer failed"));
            }
            pagePainter->paint(*page);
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
    PagePainter(painter, k).paint(page);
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

void writePdf(const PageStore& pages, const QString& fileName, const PdfInfo& info) {
    int next = 0;
    writePages(
        [&]() -> std::optional<Page> {
            if (next >= pages.size())
                return std::nullopt;
            return pages.page(next++);
        },
        fileName, info);
}

} // namespace yvo::report
