/*
 * Turns the fonts a report uses into PDF font objects. FontSet::font finds or registers an
 * embedded font, refusing fonts whose licence forbids embedding. FontSet::place gives each
 * distinct glyph-and-text pair a code in one of that font's resources, opening a new resource when
 * the last is full. FontSet::write then writes each resource either as a composite font over a
 * TrueType subset or as a Type 3 font drawn from outlines, each with a ToUnicode map. A resource
 * keeps its glyphs, texts and advances in parallel vectors indexed by code, and write reads the
 * object number that place reserved for it, so every place call comes before write.
 */
#include "platform/report/pdf/FontDictionaries.h"

#include "platform/report/pdf/FontTables.h"
#include "platform/report/pdf/Syntax.h"
#include "platform/report/pdf/TrueTypeSubset.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace yvo::report::pdf {

// With the font at pixel size 1000, as FontSet::font sets it, the advance comes out in thousandths
// of an em; an empty answer counts as 0.
double designAdvance(const QRawFont& font, quint32 glyph) {
    const QList<QPointF> advance =
        font.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
    return advance.isEmpty() ? 0.0 : advance.front().x();
}

// A font already known is matched on family, style name, weight and style, and the first match is
// returned, so each distinct face is embedded once.
EmbeddedFont& FontSet::font(const QRawFont& raw) {
    const QString family = raw.familyName(), style = raw.styleName();
    for (EmbeddedFont& known : m_fonts)
        if (known.raw.familyName() == family && known.raw.styleName() == style &&
            known.raw.weight() == raw.weight() && known.raw.style() == raw.style())
            return known;
    // A font whose licence forbids embedding it is never written into a file, not even as outlines.
    const quint16 permissions = fsType(raw);
    if (const Embedding allowed = embedding(permissions); allowed != Embedding::Allowed)
        cannotWrite(m_objects.fileName(),
                    QStringLiteral("the font \"%1 %2\" may not be embedded in a document (%3)")
                        .arg(family, style,
                             allowed == Embedding::Restricted
                                 ? QStringLiteral("its licence restricts it")
                                 : QStringLiteral("its licence allows its bitmaps only")));
    EmbeddedFont& added = m_fonts.emplace_back();
    added.raw = raw;
    // At pixel size 1000, outlines and advances are in thousandths of an em, the unit the Type 3
    // FontMatrix of 0.001 and the W and Widths arrays expect.
    added.raw.setPixelSize(1000);
    // TrueType outlines with the tables a subset is made of; any other font is drawn as Type 3.
    added.trueType = !raw.fontTable("glyf").isEmpty() && !raw.fontTable("loca").isEmpty() &&
                     raw.fontTable("head").size() >= 54 && raw.fontTable("maxp").size() >= 6 &&
                     !raw.fontTable("hhea").isEmpty() && !raw.fontTable("hmtx").isEmpty();
    // Without a PostScript name the font is named family-style, for example "Serif-Bold".
    QByteArray name = postScriptName(raw);
    if (name.isEmpty())
        name = (family + QLatin1Char('-') + style).toLatin1();
    // A font that may not be subset is embedded whole, which only a TrueType font can be here.
    added.whole = !subsetsAllowed(permissions);
    // The font is dropped from the set before the error is raised, so no unwritable font stays
    // registered.
    if (added.whole && !added.trueType) {
        m_fonts.pop_back();
        cannotWrite(m_objects.fileName(),
                    QStringLiteral("the font \"%1 %2\" may not be embedded in a document (its licence "
                                   "allows it whole only)")
                        .arg(family, style));
    }
    // Only printable ASCII other than space and the PDF delimiters is kept, so the name stands as
    // a PDF name token: "My Font-Bold (x)" becomes "MyFont-Boldx".
    for (const char c : name)
        if (c > 0x20 && c < 0x7F && !std::strchr("()<>[]{}/%#", c))
            added.name.append(c);
    return added;
}

// The key holds the text as well, so one glyph shown for two different texts gets two codes, each
// with its own ToUnicode entry.
Placed FontSet::place(EmbeddedFont& font, quint32 glyph, const QString& text) {
    const QPair<quint32, QString> key(glyph, text);
    if (const auto found = font.placed.constFind(key); found != font.placed.cend())
        return *found;
    // TrueType resources use two-byte codes under Identity-H and Type 3 ones single bytes, and the
    // limit counts code 0, so a Type 3 resource holds 255 glyphs besides the missing one.
    const std::size_t limit = font.trueType ? 0x10000 : 0x100;
    if (font.resources.empty() || font.resources.back()->glyphs.size() >= limit) {
        FontResource& resource = m_resources.emplace_back();
        // Numbers start at 1 and follow creation order; the content stream selects the resource as
        // /F plus this number.
        resource.number = int(m_resources.size());
        resource.object = m_objects.reserve();
        resource.font = &font;
        // Code 0 is the missing glyph's, as font files keep it. In a Type 3 font it is a blank "m"
        // 0.6 em wide: text extractors guess the scale of a Type 3 font from its "m".
        resource.glyphs.push_back(0);
        resource.texts.emplace_back();
        resource.advances.push_back(font.trueType ? designAdvance(font.raw, 0) : 600);
        font.resources.push_back(&resource);
    }
    FontResource& resource = *font.resources.back();
    // The code is the index the glyph is about to take, which stays below the limit and so fits in
    // 16 bits.
    const Placed placed{&resource, quint16(resource.glyphs.size())};
    resource.glyphs.push_back(glyph);
    resource.texts.push_back(text);
    resource.advances.push_back(designAdvance(font.raw, glyph));
    font.placed.insert(key, placed);
    return placed;
}

// Each resource gets six capital letters counting in base 26 from its place: the first gets AAAAAA
// and the 28th AAAABB. Type 3 resources advance the count too.
void FontSet::write() {
    int tag = 0;
    for (const FontResource& resource : m_resources) {
        QByteArray name(6, 'A');
        for (int i = 5, n = tag++; i >= 0; --i, n /= 26)
            name[i] = char('A' + n % 26);
        if (resource.font->trueType)
            writeTrueType(resource, name);
        else
            writeType3(resource);
    }
}

// Only codes with a text are mapped, so code 0, whose text is empty, never is. Each UTF-16 unit of
// a text is written as four hex digits, so a character outside the basic plane comes out as its
// surrogate pair.
int FontSet::writeToUnicode(const FontResource& resource) {
    const bool twoBytes = resource.font->trueType;
    std::vector<std::size_t> codes;
    for (std::size_t code = 0; code < resource.texts.size(); ++code)
        if (!resource.texts[code].isEmpty())
            codes.push_back(code);
    QByteArray cmap = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                      "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n";
    cmap += twoBytes ? "<0000><FFFF>\n" : "<00><FF>\n";
    cmap += "endcodespacerange\n";
    // Codes are written in blocks of at most 100 per beginbfchar, so 250 codes give blocks of 100,
    // 100 and 50.
    for (std::size_t at = 0; at < codes.size(); at += 100) {
        const std::size_t count = std::min<std::size_t>(100, codes.size() - at);
        cmap += QByteArray::number(qulonglong(count)) + " beginbfchar\n";
        for (std::size_t i = at; i < at + count; ++i) {
            cmap += '<';
            appendHex(cmap, quint32(codes[i]), twoBytes ? 4 : 2);
            cmap += "><";
            for (const QChar c : resource.texts[codes[i]])
                appendHex(cmap, c.unicode(), 4);
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    const int object = m_objects.reserve();
    m_objects.putStream(object, {}, cmap);
    return object;
}

// A composite font whose codes (CIDs) map to the glyphs of a subset of the font file.
void FontSet::writeTrueType(const FontResource& resource, const QByteArray& tag) {
    const EmbeddedFont& font = *resource.font;
    const QByteArray head = font.raw.fontTable("head"), hhea = font.raw.fontTable("hhea");
    // Font units are scaled to thousandths of an em by the unitsPerEm field at offset 18 of head,
    // so 2048 units per em give about 0.488. The max keeps a zero field from dividing by zero.
    const double perUnit = 1000.0 / std::max<quint16>(1, u16(head, 18));
    // A whole font keeps its plain name; a subset gets the tag as a prefix, as in AAAAAB+Name.
    const QByteArray baseFont = font.whole ? font.name : tag + '+' + font.name;

    std::set<quint32> used(resource.glyphs.begin(), resource.glyphs.end());
    // A whole font keeps every glyph the maxp table counts, not only the ones placed.
    if (font.whole)
        for (quint32 glyph = 0, count = u16(font.raw.fontTable("maxp"), 4); glyph < count; ++glyph)
            used.insert(glyph);
    const QByteArray file = subsetTrueType(font.raw, std::move(used));
    const int fileObject = m_objects.reserve();
    m_objects.putStream(fileObject, "/Length1 " + QByteArray::number(file.size()), file);

    const std::size_t count = resource.glyphs.size();
    // One bit per code, most significant first: code 9 sets 0x40 in the second byte.
    QByteArray cidSet(qsizetype((count + 7) / 8), '\0'); // every code up to the last is used
    for (std::size_t code = 0; code < count; ++code)
        cidSet[qsizetype(code / 8)] = char(cidSet[qsizetype(code / 8)] | (0x80 >> (code % 8)));
    const int cidSetObject = m_objects.reserve();
    m_objects.putStream(cidSetObject, {}, cidSet);
    QByteArray toGlyph;
    toGlyph.reserve(qsizetype(count) * 2);
    // The map gives each code's glyph index as two bytes, high byte first, in code order.
    for (const quint32 glyph : resource.glyphs) {
        toGlyph.append(char(glyph >> 8));
        toGlyph.append(char(glyph & 0xFF));
    }
    const int toGlyphObject = m_objects.reserve();
    m_objects.putStream(toGlyphObject, {}, toGlyph);

    const int descriptor = m_objects.reserve();
    m_objects.begin(descriptor);
    // Flags 4 marks the font symbolic, which suits codes that are glyph positions rather than a
    // standard encoding.
    QByteArray d = "<</Type/FontDescriptor/FontName/" + baseFont + "/Flags 4/FontBBox[";
    // The four values are xMin, yMin, xMax and yMax from head, scaled to thousandths of an em.
    for (const int at : {36, 38, 40, 42})
        appendNumber(d, s16(head, at) * perUnit);
    d.chop(1);
    d += "]/ItalicAngle 0/Ascent ";
    // The ascender and descender are read from hhea at offsets 4 and 6.
    appendNumber(d, s16(hhea, 4) * perUnit);
    d += "/Descent ";
    appendNumber(d, s16(hhea, 6) * perUnit);
    d += "/CapHeight ";
    appendNumber(d, s16(hhea, 4) * perUnit);
    d += "/StemV 80/FontFile2 " + QByteArray::number(fileObject) + " 0 R/CIDSet " +
         QByteArray::number(cidSetObject) + " 0 R>>";
    m_objects.put(d);
    m_objects.end();

    const int cidFont = m_objects.reserve();
    m_objects.begin(cidFont);
    QByteArray c = "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + baseFont +
                   "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor " +
                   QByteArray::number(descriptor) + " 0 R/CIDToGIDMap " + QByteArray::number(toGlyphObject) +
                   " 0 R/DW 0/W[0[";
    // The W entry starting at code 0 lists every code's advance in order, and DW 0 applies to any
    // code outside it.
    for (const double advance : resource.advances)
        appendNumber(c, advance);
    c.chop(1);
    c += "]]>>";
    m_objects.put(c);
    m_objects.end();

    const int toUnicode = writeToUnicode(resource);
    m_objects.begin(resource.object);
    m_objects.put("<</Type/Font/Subtype/Type0/BaseFont/" + baseFont + "/Encoding/Identity-H/DescendantFonts[" +
        QByteArray::number(cidFont) + " 0 R]/ToUnicode " + QByteArray::number(toUnicode) + " 0 R>>");
    m_objects.end();
}

// Each glyph drawn from its outline, in thousandths of an em.
void FontSet::writeType3(const FontResource& resource) {
    const EmbeddedFont& font = *resource.font;
    QByteArray procs = "<<", differences = "[0", widths = "[";
    QRectF box;
    for (std::size_t code = 0; code < resource.glyphs.size(); ++code) {
        // Code 0 draws nothing, so the blank "m" keeps its width without ink.
        const QPainterPath path = code == 0 ? QPainterPath() : font.raw.pathForGlyph(resource.glyphs[code]);
        const QRectF bounds = path.boundingRect();
        box = box.united(bounds);
        QByteArray proc;
        appendNumber(proc, resource.advances[code]);
        proc += "0 ";
        // Qt's y runs downward and PDF's upward, so y values are negated and the box's bottom
        // becomes its lower bound.
        appendNumber(proc, std::floor(bounds.left()));
        appendNumber(proc, std::floor(-bounds.bottom()));
        appendNumber(proc, std::ceil(bounds.right()));
        appendNumber(proc, std::ceil(-bounds.top()));
        proc += "d1\n";
        for (int e = 0; e < path.elementCount(); ++e) {
            const QPainterPath::Element element = path.elementAt(e);
            appendNumber(proc, element.x);
            appendNumber(proc, -element.y);
            if (element.isMoveTo()) {
                proc += "m\n";
            } else if (element.isLineTo()) {
                proc += "l\n";
            } else if (element.isCurveTo() && e + 2 < path.elementCount()) {
                for (int k = 1; k <= 2; ++k) {
                    appendNumber(proc, path.elementAt(e + k).x);
                    appendNumber(proc, -path.elementAt(e + k).y);
                }
                proc += "c\n";
                e += 2;
            }
        }
        proc += "f\n";
        const int object = m_objects.reserve();
        m_objects.putStream(object, {}, proc);
        // Code 0 is named /m and every other code /g followed by its number; the Differences array
        // starting at 0 gives the names to the codes in order.
        const QByteArray name = code == 0 ? "/m" : "/g" + QByteArray::number(qulonglong(code));
        procs += name + ' ' + QByteArray::number(object) + " 0 R";
        differences += name;
        appendNumber(widths, resource.advances[code]);
    }
    procs += ">>";
    differences += ']';
    widths.chop(1);
    widths += ']';
    const int toUnicode = writeToUnicode(resource);
    m_objects.begin(resource.object);
    QByteArray f = "<</Type/Font/Subtype/Type3/FontBBox[";
    // The font box is the union of every glyph's bounds, flipped and rounded outward like each
    // glyph's own box.
    appendNumber(f, std::floor(box.left()));
    appendNumber(f, std::floor(-box.bottom()));
    appendNumber(f, std::ceil(box.right()));
    appendNumber(f, std::ceil(-box.top()));
    f.chop(1);
    f += "]/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs" + procs + "/Encoding<</Type/Encoding/Differences" +
         differences + ">>/FirstChar 0/LastChar " +
         QByteArray::number(qulonglong(resource.glyphs.size() - 1)) + "/Widths" + widths +
         "/Resources<<>>/ToUnicode " + QByteArray::number(toUnicode) + " 0 R>>";
    m_objects.put(f);
    m_objects.end();
}

} // namespace yvo::report::pdf
