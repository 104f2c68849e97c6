#include "platform/report/pdf/Shaping.h"

#include "platform/report/Page.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <algorithm>

namespace yvo::report::pdf {

namespace {

// Shaping is done at this resolution, with design metrics, as the layout measures.
constexpr int kShapingDpi = 720;
// Shaped lines kept per font before the table starts again: a few MB at most.
constexpr qsizetype kMaxKeptLines = 1 << 16;

} // namespace

Shaping::Shaping(FontSet& fonts) : m_fonts(fonts), m_reference(1, 1, QImage::Format_ARGB32) {
    const int dotsPerMeter = qRound(kShapingDpi / 0.0254);
    m_reference.setDotsPerMeterX(dotsPerMeter);
    m_reference.setDotsPerMeterY(dotsPerMeter);
}

Shaping::Shaper& Shaping::shaper(const Page& page, quint32 style) {
    if (m_styles != page.styles.get()) { // another run's styles: their numbers mean other fonts
        m_shapers.clear();
        m_styles = page.styles.get();
    }
    if (const auto found = m_shapers.find(style); found != m_shapers.end())
        return found->second;
    Shaper& shaper = m_shapers[style];
    shaper.font = page.styles->at(style).font;
    shaper.size = shaper.font.pointSizeF() > 0 ? shaper.font.pointSizeF() : shaper.font.pixelSize() * 0.75;
    const QFont atReference(shaper.font, &m_reference);
    shaper.metrics.emplace(shaper.font, &m_reference);
    const QRawFont raw = QRawFont::fromFont(atReference);
    shaper.primary = &m_fonts.font(raw);
    // Printable Latin-1 but for 'f', which starts the font's ligatures, and the soft hyphen: with
    // kerning off, such a line is its characters' glyphs one after the other.
    if (!shaper.font.kerning())
        for (char16_t c = 0x20; c <= 0xFF; ++c) {
            if ((c >= 0x7F && c < 0xA0) || c == u'f' || c == 0xAD ||
                !shaper.primary->raw.supportsCharacter(QChar(c)))
                continue;
            const QList<quint32> glyphs = shaper.primary->raw.glyphIndexesForString(QString(QChar(c)));
            if (glyphs.size() != 1 || glyphs.front() == 0)
                continue;
            shaper.glyphs[c] = glyphs.front();
        }
    return shaper;
}

// A line of characters that each have their glyph in the table is those glyphs one after the
// other, put together in a line kept for the purpose; any other line is shaped whole and kept.
const ShapedLine& Shaping::shape(Shaper& shaper, QStringView text) {
    m_line.glyphs.clear();
    m_line.width = 0;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code > 0xFF || !shaper.glyphs[code])
            return shapeKept(shaper, text.toString());
        Placed& placed = shaper.placed[code];
        if (!placed.resource)
            placed = m_fonts.place(*shaper.primary, shaper.glyphs[code], QString(c));
        m_line.glyphs.push_back({placed, float(m_line.width), 0, quint32(m_line.glyphs.size())});
        m_line.width += placed.resource->advances[placed.code];
    }
    return m_line;
}

const ShapedLine& Shaping::shapeKept(Shaper& shaper, const QString& text) {
    if (const auto found = shaper.lines.constFind(text); found != shaper.lines.cend())
        return *found;
    if (shaper.lines.size() >= kMaxKeptLines)
        shaper.lines.clear();
    return *shaper.lines.insert(text, shapeWhole(shaper, text));
}

// A line shaped by Qt as drawText shapes it (left to right, the fonts falling back where the font
// has no glyph), at the layout's resolution.
ShapedLine Shaping::shapeWhole(Shaper& shaper, const QString& text) {
    QTextLayout layout(text, shaper.font, &m_reference);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    textLine.setLineWidth(1e6);
    layout.endLayout();
    const double scale = 1000 / (shaper.size * kShapingDpi / 72); // thousandths of an em per pixel
    const double baseline = textLine.y() + textLine.ascent();

    // Each glyph with the text it shows: a character cluster's characters go to its glyphs in turn,
    // and a glyph shared by clusters (a ligature) shows them all.
    // Glyphs are told apart by their font and place.
    struct Shown {
        EmbeddedFont* font;
        quint32 glyph;
        QPointF position;
        QString text;
        int character = 0;
    };
    std::vector<Shown> shown;
    // A glyph of a cluster is the line's glyph at its place; where the cluster's glyphs are placed
    // otherwise (after a character the line shows without a glyph, a carriage return), the line's
    // first such glyph that shows nothing yet.
    const auto find = [&shown](EmbeddedFont* font, quint32 glyph, QPointF position) -> Shown* {
        Shown* unassigned = nullptr;
        for (Shown& known : shown)
            if (known.font == font && known.glyph == glyph) {
                if (known.position == position)
                    return &known;
                if (!unassigned && known.text.isEmpty())
                    unassigned = &known;
            }
        return unassigned;
    };
    for (const QGlyphRun& run : layout.glyphRuns()) {
        EmbeddedFont* runFont = &m_fonts.font(run.rawFont());
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            shown.push_back({runFont, glyphs[i], positions[i], QString(), int(text.size())});
    }
    for (int from = 0; from < text.size();) {
        int to = layout.nextCursorPosition(from);
        if (to <= from)
            to = from + 1;
        const QString cluster = text.mid(from, to - from);
        std::vector<Shown*> glyphs;
        for (const QGlyphRun& run : layout.glyphRuns(from, to - from)) {
            EmbeddedFont* runFont = &m_fonts.font(run.rawFont());
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i)
                if (Shown* glyph = find(runFont, indexes[i], positions[i])) {
                    glyphs.push_back(glyph);
                    if (glyph->text.isEmpty())
                        glyph->character = from;
                }
        }
        const auto shared =
            std::find_if(glyphs.begin(), glyphs.end(), [](Shown* g) { return !g->text.isEmpty(); });
        if (shared != glyphs.end()) {
            (*shared)->text += cluster;
        } else if (!glyphs.empty()) {
            // A character to each glyph in turn, the rest to the last: a glyph that shows nothing
            // would read as a gap between words.
            std::vector<QString> characters;
            std::vector<int> starts;
            for (qsizetype i = 0; i < cluster.size(); ++i)
                if (cluster.at(i).isLowSurrogate() && !characters.empty()) {
                    characters.back() += cluster.at(i);
                } else {
                    characters.emplace_back(cluster.at(i));
                    starts.push_back(from + int(i));
                }
            for (std::size_t i = 0; i < glyphs.size() && i < characters.size(); ++i) {
                glyphs[i]->text = characters[i];
                glyphs[i]->character = starts[i];
            }
            for (std::size_t i = glyphs.size(); i < characters.size(); ++i)
                glyphs.back()->text += characters[i];
        }
        from = to;
    }

    // Shown in the order of the characters, as readers of the file expect a right-to-left text to
    // come, a character's glyphs from left to right; where that does not give the line's text (glyphs
    // of several characters, characters without a glyph) the line carries its text besides.
    std::stable_sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) {
        return a.character < b.character || (a.character == b.character && a.position.x() < b.position.x());
    });
    // A character no font has is shaped to a font's missing glyph, which a PDF/A file may not show:
    // the font's blank stands in for it, showing its characters as nothing, as a reader gives them.
    for (Shown& glyph : shown)
        if (glyph.glyph == 0)
            if (const QList<quint32> blank = glyph.font->raw.glyphIndexesForString(QStringLiteral(" "));
                blank.size() == 1 && blank.front() != 0)
                glyph.glyph = blank.front();
    ShapedLine line;
    line.width = shaper.metrics->horizontalAdvance(text) * scale; // as the layout measures it
    line.glyphs.reserve(shown.size());
    for (const Shown& glyph : shown)
        line.glyphs.push_back({m_fonts.place(*glyph.font, glyph.glyph, glyph.text), float(glyph.position.x() * scale),
                               float((baseline - glyph.position.y()) * scale), quint32(glyph.character)});
    QString shownText;
    for (const ShapedGlyph& glyph : line.glyphs)
        shownText += glyph.placed.resource->texts[glyph.placed.code];
    line.inOrder = shownText == text &&
                   std::is_sorted(line.glyphs.begin(), line.glyphs.end(),
                                  [](const ShapedGlyph& a, const ShapedGlyph& b) { return a.x < b.x; });
    return line;
}

} // namespace yvo::report::pdf
