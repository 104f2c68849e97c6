#pragma once
// A page's content stream: its rules, boxes and backgrounds as the page paints them, then its text
// lines in reading order (row by row, left to right), one show operator per line at the layout's
// glyph positions, graphics state set only when it changes. A text is clipped only where it does
// not fit or a later fill hides part of it, and a glyph hidden whole is left out, so that readers
// extract the page as it shows.

#include "platform/report/pdf/Shaping.h"

#include <QByteArray>
#include <QRectF>
#include <QRgb>
#include <optional>
#include <vector>

namespace yvo::report {
struct Page;
struct RectItem;
struct LineItem;
struct TextRun;
} // namespace yvo::report

namespace yvo::report::pdf {

class ContentStream {
public:
    explicit ContentStream(Shaping& shaping) : m_shaping(shaping) {}

    // The page's content stream, not yet deflated.
    QByteArray write(const Page& page);

private:
    // A line of a text, shaped and placed, waiting for its turn in reading order; in mm.
    struct TextLine {
        std::size_t item = 0;         // the text's place among the page's records
        std::size_t from = 0, to = 0; // its glyphs in m_glyphs
        bool inOrder = true;
        double size = 0;    // points
        double emPerMm = 0; // thousandths of an em per mm
        double x = 0, baseline = 0;
        QRectF box; // its width by its line's height
        std::optional<QRectF> clip;
        quint32 start = 0, length = 0; // its characters in the page's
    };
    // An opaque fill: what it covers of the texts painted before it does not show.
    struct Fill {
        std::size_t item = 0;
        QRectF rect;
    };
    // The state of the page stream, so that each is set only when it changes.
    struct State {
        bool inText = false;
        const FontResource* resource = nullptr;
        long long size = -1;      // milli-points
        std::optional<QRgb> fill; // none: black, as the page starts
        long long x = 0, y = 0;   // the text line's origin, milli-points
        bool shown = false;       // glyphs were shown since: the text matrix is past the origin
    };

    void paint(QByteArray& out, const RectItem& item);
    void paint(QByteArray& out, const LineItem& item);
    void paint(QByteArray& out, const TextRun& run);
    void writeTexts(QByteArray& out);
    void writeLine(QByteArray& out, const TextLine& line);
    void showLine(QByteArray& out, const std::vector<ShapedGlyph>& glyphs, double size, double x, double y);
    void endText(QByteArray& out);
    void useFill(QByteArray& out, std::optional<QRgb> fill);
    void appendRect(QByteArray& out, const QRectF& rect);

    Shaping& m_shaping;
    const Page* m_page = nullptr;
    double m_height = 0; // points
    State m_state;
    std::size_t m_item = 0;            // the record being painted
    std::vector<TextLine> m_lines;     // the page's text lines, in painting order
    std::vector<ShapedGlyph> m_glyphs; // theirs
    std::vector<Fill> m_fills;
    std::vector<ShapedGlyph> m_shown; // the glyphs of the line being shown that show
};

} // namespace yvo::report::pdf
