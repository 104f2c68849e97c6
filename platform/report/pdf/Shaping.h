#pragma once
// Texts shaped into the glyphs a PDF shows: at the layout's resolution with design metrics, as the
// layout measured them, each glyph given its code in the file's fonts with the text it shows. A
// line is shaped once per string and font; a line of Latin-1 characters without ligatures is put
// together from a table of their glyphs.

#include "platform/report/Page.h"
#include "platform/report/pdf/FontDictionaries.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringView>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace yvo::report::pdf {

// A line shaped once: its glyphs at their places from the line's origin on the baseline, and its
// width, in thousandths of an em; y upwards.
struct ShapedGlyph {
    Placed placed;
    float x = 0;
    float y = 0;
    quint32 character = 0; // where the text it shows starts in the line
};
struct ShapedLine {
    std::vector<ShapedGlyph> glyphs;
    double width = 0;
    bool inOrder = true; // the glyphs, left to right, show the line's characters in their order
};

class Shaping {
public:
    // A text style's font as shaped: its size, metrics and the glyphs of its plain characters.
    struct Shaper {
        QFont font;
        double size = 0;                      // points
        std::optional<QFontMetricsF> metrics; // at the shaping resolution
        EmbeddedFont* primary = nullptr;
        std::array<quint32, 256> glyphs{}; // 0: the character is shaped with its line
        std::array<Placed, 256> placed{};
        QHash<QString, ShapedLine> lines;
    };

    explicit Shaping(FontSet& fonts);

    // The shaper of a style of the page; the styles of a run are shared by its pages.
    Shaper& shaper(const Page& page, quint32 style);
    // The line shaped; valid until the next line is shaped.
    const ShapedLine& shape(Shaper& shaper, QStringView text);

private:
    const ShapedLine& shapeKept(Shaper& shaper, const QString& text);
    ShapedLine shapeWhole(Shaper& shaper, const QString& text);

    FontSet& m_fonts;
    QImage m_reference;
    ShapedLine m_line;                   // the line shaped last from the table
    std::map<quint32, Shaper> m_shapers; // by style
    const TextStyles* m_styles = nullptr;
};

} // namespace yvo::report::pdf
