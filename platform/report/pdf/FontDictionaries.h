#pragma once
// The fonts a PDF shows its texts in: each font file embedded once, its glyphs given codes as the
// pages use them, and at the end the font dictionaries (a TrueType subset as a composite font, any
// other font as a Type 3 font) with the text each code shows, so that text extracts as it was.

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QRawFont>
#include <QString>
#include <deque>
#include <vector>

namespace yvo::report::pdf {

class Objects;

// A font as the PDF embeds it: one font file, whatever the size it is shown at, in thousandths of
// an em (its QRawFont at 1,000 pixels).
struct EmbeddedFont;

// A font resource of the pages: a subset of a TrueType font as a composite font (up to 65,536
// codes), of a font without TrueType outlines as a Type 3 font (up to 256 codes, each glyph drawn
// from its outline). A code stands for a glyph showing a text, so a glyph that shows different
// texts in different places (a space and a no-break space, a letter's forms) gets a code for each,
// and every text extracts as it was.
struct FontResource {
    int number = 0; // /F<number>
    int object = 0;
    EmbeddedFont* font = nullptr;
    std::vector<quint32> glyphs;  // by code
    std::vector<QString> texts;   // by code
    std::vector<double> advances; // by code, in thousandths of an em
};

struct Placed {
    FontResource* resource = nullptr;
    quint16 code = 0;
};

struct EmbeddedFont {
    QRawFont raw;
    bool trueType = false;
    bool whole = false; // its licence allows no subset: the font file goes in with all its glyphs
    QByteArray name;    // a PostScript name, without the subset's tag
    std::vector<FontResource*> resources;
    QHash<QPair<quint32, QString>, Placed> placed; // by glyph and text
};

// A glyph's advance as the font file gives it, in the raw font's pixels.
double designAdvance(const QRawFont& font, quint32 glyph);

// The fonts of one file: found or added as the pages' texts are shaped, their codes given as the
// glyphs are shown, their dictionaries written when the pages are done.
class FontSet {
public:
    explicit FontSet(Objects& objects) : m_objects(objects) {}

    // The font as embedded, added when first shown. Throws naming the font and the file when the
    // font's licence does not allow embedding it (FontTables.h).
    EmbeddedFont& font(const QRawFont& raw);
    // The code that shows the glyph as the text, in the font's last resource (a new one when full).
    Placed place(EmbeddedFont& font, quint32 glyph, const QString& text);
    // Every resource's font dictionary, into the objects reserved for them.
    void write();
    const std::deque<FontResource>& resources() const { return m_resources; }

private:
    void writeTrueType(const FontResource& resource, const QByteArray& tag);
    void writeType3(const FontResource& resource);
    int writeToUnicode(const FontResource& resource);

    Objects& m_objects;
    std::deque<EmbeddedFont> m_fonts;
    std::deque<FontResource> m_resources;
};

} // namespace yvo::report::pdf
