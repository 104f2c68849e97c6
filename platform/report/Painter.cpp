#include "platform/report/Painter.h"

#include "platform/report/Page.h"
#include "platform/report/TextFit.h"
#include "platform/report/TextMetrics.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <deque>
#include <optional>

namespace yvo::report {

namespace {

QRectF scaled(const QRectF& rect, double k) {
    return QRectF(rect.x() * k, rect.y() * k, rect.width() * k, rect.height() * k);
}

// The pen of the page's lines and outlines, at their width on a device of dotsPerMm.
QPen linePen(double dotsPerMm) {
    return QPen(Qt::black, kLineWidthMm * dotsPerMm, Qt::SolidLine);
}

} // namespace

// The widths of the lines painted so far, measured once per font and text: glyphs are placed by
// those, and names and amounts come back page after page.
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

namespace {
// A printer or a PDF: fonts there are within a fraction of a per cent of their design size. A
// screen is coarse at any zoom: its fonts keep their point size at the screen's resolution.
constexpr double kFineDotsPerMm = 300 / 25.4;
} // namespace

PagePainter::PagePainter(QPainter& painter, double dotsPerMm)
    : m_painter(painter), m_fine(report::dotsPerMm(*painter.device()) >= kFineDotsPerMm),
      m_unit(m_fine ? dotsPerMm : kReferenceDotsPerMm), m_scale(dotsPerMm / m_unit),
      m_widths(std::make_unique<Widths>()) {}

PagePainter::~PagePainter() = default;

void PagePainter::paint(const Page& page) {
    m_painter.save();
    if (!m_fine) // drawn in reference dots, which the painter's scale takes to the screen
        m_painter.scale(m_scale, m_scale);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_painter.setPen(linePen(m_unit));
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
    const QRectF area = scaled(item.rect, m_unit);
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
    m_painter.drawLine(QLineF(item.line.p1() * m_unit, item.line.p2() * m_unit));
}

void PagePainter::paint(const TextRun& run) {
    const TextStyle& style = m_page->style(run);
    const QRectF rect = scaled(run.rect, m_unit);
    if (style.background) {
        clipTo(nullptr);
        m_painter.fillRect(rect, *style.background);
    }
    const QStringList lines = m_page->lines(run);
    if (lines.isEmpty())
        return;
    // Only a text that may reach past its rect needs the clip. Its width was measured at the
    // layout's resolution: on a screen, in the very font drawn there; on a fine device glyphs are
    // at most a per cent or two wider, so a line near the edge is measured on the device.
    constexpr double kDeviceMargin = 1.02;
    const QFont font = drawnFont(style.font);
    bool fits = textFit::heightFits(lines.size(), style.lineHeight, run.rect.height());
    if (fits && style.clip && run.width * kDeviceMargin > run.rect.width())
        for (const QString& line : lines)
            fits = fits && textFit::widthFits(m_widths->width(font, m_painter.device(), line), rect.width());
    clipTo(textFit::clips(style.clip, fits) ? &rect : nullptr);
    useFont(run.style);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        // A line flush left is not measured.
        const double width = style.alignment & (Qt::AlignRight | Qt::AlignHCenter)
                                 ? m_widths->width(font, m_painter.device(), line)
                                 : 0.0;
        const double x = textFit::lineLeft(rect, width, style.alignment);
        const double baseline = rect.top() + (double(i) * style.lineHeight + style.ascent) * m_unit;
        m_painter.drawText(QPointF(x, baseline), line);
    }
}

QFont PagePainter::drawnFont(const QFont& font) const {
    return m_fine ? font : referenceFont(font);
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
        m_painter.setFont(drawnFont(font));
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

double dotsPerMm(const QPaintDevice& device) {
    return device.logicalDpiX() / 25.4;
}

void paintPage(QPainter& painter, const Page& page, double k) {
    PagePainter(painter, k).paint(page);
}

} // namespace yvo::report
