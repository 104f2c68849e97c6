#include "platform/report/pdf/ContentStream.h"

#include "platform/report/Page.h"
#include "platform/report/TextFit.h"
#include "platform/report/pdf/Syntax.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace yvo::report::pdf {

namespace {

// Where a glyph is this close to where the previous one's advance puts it (thousandths of an em:
// the shaping grid), it is shown there.
constexpr double kLeastAdjustment = 0.2;

} // namespace

QByteArray ContentStream::write(const Page& page) {
    m_page = &page;
    m_height = page.paper.height() * kPointsPerMm;
    m_state = State{};
    QByteArray out;
    out.reserve(16384);
    appendNumber(out, kLineWidthMm * kPointsPerMm);
    out.append("w\n");
    // Rules, boxes and backgrounds as the page paints them, then the texts line by line in reading
    // order, which is the order text extractors give them in.
    m_lines.clear();
    m_glyphs.clear();
    m_fills.clear();
    m_item = 0;
    for (const DrawItem& item : page.items) {
        std::visit([&](const auto& drawn) { paint(out, drawn); }, item);
        ++m_item;
    }
    writeTexts(out);
    endText(out);
    m_page = nullptr;
    return out;
}

void ContentStream::appendRect(QByteArray& out, const QRectF& rect) {
    appendNumber(out, rect.left() * kPointsPerMm);
    appendNumber(out, m_height - rect.bottom() * kPointsPerMm);
    appendNumber(out, rect.width() * kPointsPerMm);
    appendNumber(out, rect.height() * kPointsPerMm);
    out.append("re ");
}

void ContentStream::endText(QByteArray& out) {
    if (!m_state.inText)
        return;
    out.append("ET\n");
    m_state.inText = false;
}

void ContentStream::useFill(QByteArray& out, std::optional<QRgb> fill) {
    if (fill && qRgb(0, 0, 0) == (*fill & RGB_MASK))
        fill.reset();
    if (m_state.fill == fill)
        return;
    const QRgb rgb = fill.value_or(qRgb(0, 0, 0));
    appendNumber(out, qRed(rgb) / 255.0);
    appendNumber(out, qGreen(rgb) / 255.0);
    appendNumber(out, qBlue(rgb) / 255.0);
    out.append("rg\n");
    m_state.fill = fill;
}

void ContentStream::paint(QByteArray& out, const RectItem& item) {
    const bool filled = item.fill && item.fill->alpha() > 0;
    if (!filled && !item.outline)
        return;
    if (item.fill && item.fill->alpha() == 255)
        m_fills.push_back({m_item, item.rect});
    endText(out);
    if (filled)
        useFill(out, item.fill->rgb());
    appendRect(out, item.rect);
    out.append(filled && item.outline ? "B\n" : filled ? "f\n" : "S\n");
}

void ContentStream::paint(QByteArray& out, const LineItem& item) {
    endText(out);
    appendNumber(out, item.line.x1() * kPointsPerMm);
    appendNumber(out, m_height - item.line.y1() * kPointsPerMm);
    out.append("m ");
    appendNumber(out, item.line.x2() * kPointsPerMm);
    appendNumber(out, m_height - item.line.y2() * kPointsPerMm);
    out.append("l S\n");
}

void ContentStream::paint(QByteArray& out, const TextRun& run) {
    const TextStyle& style = m_page->style(run);
    if (style.background && style.background->alpha() > 0) {
        useFill(out, style.background->rgb());
        appendRect(out, run.rect);
        out.append("f\n");
        if (style.background->alpha() == 255)
            m_fills.push_back({m_item, run.rect});
    }
    if (run.length == 0)
        return;
    const QStringView text = QStringView(m_page->characters).mid(run.start, run.length);
    Shaping::Shaper& shaper = m_shaping.shaper(*m_page, run.style);
    const double emPerMm = kPointsPerMm / shaper.size * 1000; // thousandths of an em per mm
    const std::size_t first = m_lines.size();
    bool fits = true;
    double top = run.rect.top();
    const auto add = [&](QStringView characters) {
        const ShapedLine& shaped = m_shaping.shape(shaper, characters);
        const double width = shaped.width / emPerMm;
        const double x = textFit::lineLeft(run.rect, width, style.alignment);
        TextLine line;
        line.item = m_item;
        line.from = m_glyphs.size();
        m_glyphs.insert(m_glyphs.end(), shaped.glyphs.begin(), shaped.glyphs.end());
        line.to = m_glyphs.size();
        line.inOrder = shaped.inOrder;
        line.size = shaper.size;
        line.emPerMm = emPerMm;
        line.x = x;
        line.baseline = top + style.ascent;
        line.box = QRectF(x, top, width, style.lineHeight);
        line.start = quint32(characters.data() - m_page->characters.constData());
        line.length = quint32(characters.size());
        m_lines.push_back(line);
        fits = fits && textFit::widthFits(shaped.width, run.rect.width() * emPerMm, 1e-3);
        top += style.lineHeight;
    };
    if (style.multiLine)
        for (const QStringView line : text.tokenize(QLatin1Char('\n')))
            add(line);
    else
        add(text);
    fits = fits && textFit::heightFits(qsizetype(m_lines.size() - first), style.lineHeight, run.rect.height());
    if (textFit::clips(style.clip, fits))
        for (std::size_t i = first; i < m_lines.size(); ++i)
            m_lines[i].clip = run.rect;
}

// The page's text lines in reading order: row by row from the top, each row from left to right.
// Lines whose baselines are within half a line of the row's first are on its row.
void ContentStream::writeTexts(QByteArray& out) {
    std::vector<std::size_t> order(m_lines.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return m_lines[a].baseline < m_lines[b].baseline;
    });
    for (auto row = order.begin(); row != order.end();) {
        const TextLine& first = m_lines[*row];
        // A row holds at least its first line, whatever the line's height (a damaged saved report may
        // give one of no or negative height).
        const auto next = std::find_if(std::next(row), order.end(), [&](std::size_t i) {
            return m_lines[i].baseline > first.baseline + first.box.height() / 2;
        });
        std::stable_sort(row, next, [this](std::size_t a, std::size_t b) {
            return m_lines[a].box.left() < m_lines[b].box.left();
        });
        row = next;
    }
    for (const std::size_t i : order)
        writeLine(out, m_lines[i]);
}

// A text line as it shows: clipped to its rect where it does not fit, and to what the fills painted
// after it leave of it. A glyph hidden whole is left out, so that no reader extracts a text the page
// does not show; the line's text then is what its shown glyphs show.
void ContentStream::writeLine(QByteArray& out, const TextLine& line) {
    constexpr double kTouch = 1e-3; // mm
    QRectF shown = line.box;
    if (line.clip)
        shown = shown.intersected(*line.clip);
    if (shown.height() <= kTouch || shown.width() < -kTouch)
        return;
    std::vector<QRectF> covers;
    for (const Fill& fill : m_fills)
        if (fill.item > line.item && fill.rect.left() < line.box.right() - kTouch &&
            fill.rect.right() > line.box.left() + kTouch && fill.rect.top() < shown.bottom() - kTouch &&
            fill.rect.bottom() > shown.top() + kTouch)
            covers.push_back(fill.rect);
    const double left = line.clip ? line.clip->left() : -1e9, right = line.clip ? line.clip->right() : 1e9;
    m_shown.clear();
    for (std::size_t i = line.from; i < line.to; ++i) {
        const ShapedGlyph& glyph = m_glyphs[i];
        const double from = line.x + glyph.x / line.emPerMm;
        const double to = from + glyph.placed.resource->advances[glyph.placed.code] / line.emPerMm;
        const bool outside = to <= left + kTouch || from >= right - kTouch;
        const bool covered = std::any_of(covers.begin(), covers.end(), [&](const QRectF& cover) {
            return cover.left() <= from + kTouch && cover.right() >= to - kTouch &&
                   cover.top() <= shown.top() + kTouch && cover.bottom() >= shown.bottom() - kTouch;
        });
        if (!outside && !covered)
            m_shown.push_back(glyph);
    }
    if (m_shown.empty())
        return;

    // Where the glyphs do not show the line's characters one by one, the line carries them besides;
    // a line cut short reads as its glyphs show it.
    const QString actual = !line.inOrder && m_shown.size() == line.to - line.from
                               ? m_page->characters.mid(line.start, line.length)
                               : QString();

    const bool clip = line.clip || !covers.empty();
    State outside;
    if (clip) {
        endText(out);
        out.append("q ");
        QPainterPath area;
        area.addRect(line.clip ? *line.clip : QRectF(QPointF(0, 0), m_page->paper));
        if (covers.empty()) {
            appendRect(out, area.boundingRect());
            out.append("W n\n");
        } else {
            QPainterPath covered;
            for (const QRectF& cover : covers)
                covered.addRect(cover);
            area = area.subtracted(covered.simplified()).simplified();
            for (const QPolygonF& polygon : area.toSubpathPolygons()) {
                for (qsizetype p = 0; p < polygon.size(); ++p) {
                    appendNumber(out, polygon[p].x() * kPointsPerMm);
                    appendNumber(out, m_height - polygon[p].y() * kPointsPerMm);
                    out.append(p == 0 ? "m " : "l ");
                }
                out.append("h ");
            }
            out.append("W* n\n");
        }
        outside = m_state;
    }
    if (!actual.isEmpty()) {
        endText(out);
        out.append("/Span<</ActualText" + textString(actual) + ">>BDC\n");
    }
    useFill(out, std::nullopt);
    showLine(out, m_shown, line.size, line.x * kPointsPerMm, m_height - line.baseline * kPointsPerMm);
    if (!actual.isEmpty()) {
        endText(out);
        out.append("EMC\n");
    }
    if (clip) {
        endText(out);
        out.append("Q\n");
        outside.inText = false;
        m_state = outside; // Q brings back the colour and font set before q
    }
}

// Shows a shaped line with its origin at (x, y), in points: a show operator per run of glyphs on
// the same font and baseline, with adjustments only where a glyph is not where the previous one's
// advance puts it.
void ContentStream::showLine(QByteArray& out, const std::vector<ShapedGlyph>& glyphs, double size, double x,
                      double y) {
    if (glyphs.empty())
        return;
    if (!m_state.inText) {
        out.append("BT\n");
        m_state.inText = true;
        m_state.x = m_state.y = 0;
        m_state.shown = false;
    }
    const long long sizeMilli = milli(size);
    const double pointsPerUnit = size / 1000;
    std::size_t i = 0;
    while (i < glyphs.size()) {
        const ShapedGlyph& first = glyphs[i];
        const FontResource* resource = first.placed.resource;
        if (resource != m_state.resource || sizeMilli != m_state.size) {
            out.append("/F" + QByteArray::number(resource->number) + ' ');
            appendMilli(out, sizeMilli);
            out.append("Tf ");
            m_state.resource = resource;
            m_state.size = sizeMilli;
        }
        const long long gx = milli(x + first.x * pointsPerUnit), gy = milli(y + first.y * pointsPerUnit);
        if (gx != m_state.x || gy != m_state.y || m_state.shown) {
            appendMilli(out, gx - m_state.x);
            appendMilli(out, gy - m_state.y);
            out.append("Td ");
            m_state.x = gx;
            m_state.y = gy;
        }
        const int digits = resource->font->trueType ? 4 : 2;
        QByteArray shown;
        bool adjusted = false;
        double expected = first.x; // thousandths of an em, where the next glyph goes unadjusted
        shown.append('<');
        for (; i < glyphs.size(); ++i) {
            const ShapedGlyph& glyph = glyphs[i];
            if (glyph.placed.resource != resource || glyph.y != first.y)
                break;
            const double gap = glyph.x - expected;
            if (std::abs(gap) > kLeastAdjustment) {
                shown.append('>');
                appendNumber(shown, -gap);
                shown.chop(1);
                shown.append('<');
                adjusted = true;
            }
            appendHex(shown, glyph.placed.code, digits);
            expected = glyph.x + resource->advances[glyph.placed.code];
        }
        shown.append('>');
        if (adjusted)
            out.append('[' + shown + "]TJ\n");
        else
            out.append(shown + "Tj\n");
        // The text line's origin stays where Td put it; Tj moves only the text matrix, which the
        // next Td sets back to the origin.
        m_state.shown = true;
    }
}

} // namespace yvo::report::pdf
