/*
 * Measures report text in millimetres at the 720 dpi reference. TextMetrics holds a 1×1 image set
 * to that resolution and hands out one FontMeasure per font. A FontMeasure sums Latin-1 advances
 * from a table built once and shapes any other text through QFontMetricsF, keeping the result.
 * wrap uses width to break paragraphs greedily at blanks.
 */
#include "platform/report/TextMetrics.h"

namespace yvo::report {

namespace {
// At 720 dpi one dot is 25.4 / 720 mm, about 0.035 mm.
constexpr double kMmPerDot = 1 / kReferenceDotsPerMm;
// Widths kept per font before the table starts again: a few MB at most.
constexpr qsizetype kMaxKeptWidths = 1 << 16;
} // namespace

QFont referenceFont(const QFont& font) {
    QFont sized = font;
    // At 720 dpi a point is 10 pixels, so 8.5 pt becomes 85 px; the rounding matters only for
    // sizes not in tenths of a point.
    sized.setPixelSize(qRound(font.pointSizeF() * kReferenceDpi / 72));
    return sized;
}

FontMeasure::FontMeasure(const QFont& font, QPaintDevice* reference)
    : m_metrics(referenceFont(font), reference), m_lineHeight(m_metrics.lineSpacing() * kMmPerDot),
      m_ascent(m_metrics.ascent() * kMmPerDot), m_maxAdvance(m_metrics.maxWidth() * kMmPerDot) {
    // Printable Latin-1 but for 'f', which starts the font's ligatures, and the soft hyphen, which
    // is drawn only at a line's end.
    for (char16_t c = 0x20; c <= 0xFF; ++c)
        if ((c < 0x7F || c >= 0xA0) && c != u'f' && c != 0xAD)
            m_advances[c] = m_metrics.horizontalAdvance(QChar(c));
}

double FontMeasure::width(const QString& text) {
    double dots = 0;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // The first character outside the table, or one without an entry, sends the whole text to
        // shaping rather than summing the rest.
        if (code > 0xFF || m_advances[code] == 0)
            return shapedWidth(text);
        dots += m_advances[code];
    }
    return dots * kMmPerDot;
}

double FontMeasure::width(QStringView text) {
    double dots = 0;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code > 0xFF || m_advances[code] == 0)
            return shapedWidth(text.toString());
        dots += m_advances[code];
    }
    return dots * kMmPerDot;
}

double FontMeasure::shapedWidth(const QString& text) {
    if (const auto found = m_widths.constFind(text); found != m_widths.cend())
        return *found;
    // The table is dropped whole when full rather than trimmed, which bounds its memory.
    if (m_widths.size() >= kMaxKeptWidths)
        m_widths.clear();
    const double width = m_metrics.horizontalAdvance(text) * kMmPerDot;
    m_widths.insert(text, width);
    return width;
}

QStringList FontMeasure::wrap(const QString& text, double width, double* widest) {
    double dummy = 0;
    double& most = widest ? *widest : dummy;
    most = 0;
    if (text.isEmpty())
        return {};
    // A one-line text that surely fits is returned unmeasured, and widest then gets its bound
    // rather than its true width.
    if (!text.contains(QLatin1Char('\n')) && surelyFits(text, width)) {
        most = widthBound(text);
        return {text};
    }
    QStringList lines;
    const QString blank = QStringLiteral(" ");
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (const double whole = this->width(paragraph); whole <= width) {
            lines << paragraph;
            most = std::max(most, whole);
            continue;
        }
        // Greedy breaking at blanks: as many words on a line as fit.
        QString line;
        double lineWidth = 0;
        // Runs of blanks collapse only in a paragraph too wide to keep whole; such a paragraph of
        // blanks alone gives one empty line.
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + blank + word;
            const double longerWidth = this->width(longer);
            // The first word goes on a line even when it is wider than width, so a long word
            // stands alone on its line.
            if (!line.isEmpty() && longerWidth > width) {
                lines << line;
                most = std::max(most, lineWidth);
                line = word;
                lineWidth = this->width(word);
            } else {
                line = longer;
                lineWidth = longerWidth;
            }
        }
        lines << line;
        most = std::max(most, lineWidth);
    }
    return lines;
}

TextMetrics::TextMetrics() : m_device(1, 1, QImage::Format_ARGB32) {
    const int dotsPerMeter = qRound(kReferenceDpi / 0.0254);
    m_device.setDotsPerMeterX(dotsPerMeter);
    m_device.setDotsPerMeterY(dotsPerMeter);
}

TextMetrics::~TextMetrics() = default;

FontMeasure& TextMetrics::font(const QFont& font) {
    if (const auto found = m_byFont.constFind(font); found != m_byFont.cend())
        return **found;
    // Fonts with the same key share one FontMeasure. shared_ptr keeps each FontMeasure at a fixed
    // address, so the pointers in m_byFont stay valid as the hashes grow.
    auto& slot = m_fonts[font.key()];
    if (!slot)
        slot = std::make_shared<FontMeasure>(font, &m_device);
    m_byFont.insert(font, slot.get());
    return *slot;
}

} // namespace yvo::report
