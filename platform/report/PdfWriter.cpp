#include "platform/report/PdfWriter.h"

#include "platform/io/OutputTarget.h"
#include "platform/report/Layout.h"
#include "platform/report/Page.h"
#include "platform/report/PageRecords.h"
#include "platform/report/PdfOutline.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <unistd.h>

namespace yvo::report {

namespace {

constexpr double kPointsPerMm = 72 / 25.4;
// Shaping is done at this resolution, with design metrics, as the layout measures.
constexpr int kShapingDpi = 720;
// Deflate level of page streams: level 1 compresses a report page a little less than the default
// level at a fraction of its time.
constexpr int kDeflateLevel = 1;
// Where a glyph is this close to where the previous one's advance puts it (thousandths of an em:
// the shaping grid), it is shown there.
constexpr double kLeastAdjustment = 0.2;
// Shaped lines kept per font before the table starts again: a few MB at most.
constexpr qsizetype kMaxKeptLines = 1 << 16;
// Kids of a node of the page tree: a balanced tree keeps every array within PDF/A-1's 8,191
// elements, and a reader finds a page in a few steps.
constexpr std::size_t kPagesPerNode = 64;
const QByteArray kProducer = QByteArrayLiteral("Corvessa Report Generator");

[[noreturn]] void cannotWrite(const QString& fileName, const QString& reason) {
    throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(fileName, reason).toStdString());
}

// A number given in thousandths as PDF writes it: at most three decimals, no trailing zeros, then
// a blank.
void appendMilli(QByteArray& out, long long milli) {
    char buffer[32];
    char* const end = buffer + sizeof buffer;
    char* p = end;
    *--p = ' ';
    const bool negative = milli < 0;
    unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(milli) : milli;
    unsigned fraction = unsigned(rest % 1000);
    rest /= 1000;
    if (fraction) {
        int digits = 3;
        for (; fraction % 10 == 0; fraction /= 10)
            --digits;
        for (int i = 0; i < digits; ++i, fraction /= 10)
            *--p = char('0' + fraction % 10);
        *--p = '.';
    }
    do {
        *--p = char('0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (negative)
        *--p = '-';
    out.append(p, end - p);
}

long long milli(double value) {
    return std::llround(value * 1000);
}

void appendNumber(QByteArray& out, double value) {
    appendMilli(out, milli(value));
}

void appendHex(QByteArray& out, quint32 value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.append(kDigits[(value >> shift) & 0xF]);
}

// A text string for the document's information: plain where it is printable ASCII, else UTF-16.
QByteArray textString(const QString& text) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u' ' && c < QChar(0x7F); });
    QByteArray out;
    if (ascii) {
        out.append('(');
        for (const QChar c : text) {
            if (c == u'(' || c == u')' || c == u'\\')
                out.append('\\');
            out.append(char(c.unicode()));
        }
        out.append(')');
        return out;
    }
    out.append("<FEFF");
    for (const QChar c : text)
        appendHex(out, c.unicode(), 4);
    out.append('>');
    return out;
}

QByteArray deflated(const QByteArray& data, int level = kDeflateLevel) {
    return qCompress(data, level).mid(4); // without qCompress's length prefix: a plain zlib stream
}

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
    QByteArray name; // a PostScript name, without the subset's tag
    std::vector<FontResource*> resources;
    QHash<QPair<quint32, QString>, Placed> placed; // by glyph and text
};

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

// A glyph's advance as the font file gives it, in the raw font's pixels.
double designAdvance(const QRawFont& font, quint32 glyph) {
    const QList<QPointF> advance =
        font.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
    return advance.isEmpty() ? 0.0 : advance.front().x();
}

// The integer parts of a big-endian font table.
quint16 u16(const QByteArray& table, qsizetype at) {
    return at + 2 <= table.size() ? qFromBigEndian<quint16>(table.constData() + at) : 0;
}
qint16 s16(const QByteArray& table, qsizetype at) {
    return qint16(u16(table, at));
}
quint32 u32(const QByteArray& table, qsizetype at) {
    return at + 4 <= table.size() ? qFromBigEndian<quint32>(table.constData() + at) : 0;
}

// The font's PostScript name from its name table, if it has one.
QByteArray postScriptName(const QRawFont& font) {
    const QByteArray table = font.fontTable("name");
    const quint16 count = u16(table, 2), strings = u16(table, 4);
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype record = 6 + qsizetype(i) * 12;
        const quint16 platform = u16(table, record), nameId = u16(table, record + 6);
        const quint16 length = u16(table, record + 8), offset = u16(table, record + 10);
        if (nameId != 6 || strings + offset + length > table.size())
            continue;
        const QByteArray bytes = table.mid(strings + offset, length);
        if (platform == 1)
            return bytes;
        if (platform == 3 || platform == 0) {
            QByteArray name;
            for (qsizetype at = 1; at < bytes.size(); at += 2)
                name.append(bytes[at]);
            return name;
        }
    }
    return {};
}

quint32 tableChecksum(const QByteArray& data) {
    quint32 sum = 0;
    for (qsizetype i = 0; i < data.size(); i += 4) {
        quint32 word = 0;
        for (int b = 0; b < 4; ++b)
            word = (word << 8) | (i + b < data.size() ? quint8(data[i + b]) : 0);
        sum += word;
    }
    return sum;
}

// A TrueType font file with the outlines of the used glyphs only (and of the glyphs they are
// composed of); glyph numbers stay as they are, so the PDF's codes need no remapping.
QByteArray subsetTrueType(const QRawFont& font, std::set<quint32> used) {
    QByteArray head = font.fontTable("head");
    const QByteArray maxp = font.fontTable("maxp");
    const QByteArray loca = font.fontTable("loca");
    const QByteArray glyf = font.fontTable("glyf");
    const quint32 count = u16(maxp, 4);
    const bool longOffsets = s16(head, 50) != 0;
    const auto offset = [&](quint32 glyph) -> quint32 {
        return longOffsets ? u32(loca, qsizetype(glyph) * 4) : quint32(u16(loca, qsizetype(glyph) * 2)) * 2;
    };
    const auto outline = [&](quint32 glyph) -> QByteArray {
        if (glyph >= count)
            return {};
        const quint32 start = offset(glyph), end = offset(glyph + 1);
        if (end <= start || end > quint32(glyf.size()))
            return {};
        return glyf.mid(start, end - start);
    };
    used.insert(0);
    // Composite glyphs name their components: those are used as well.
    std::vector<quint32> pending(used.begin(), used.end());
    while (!pending.empty()) {
        const QByteArray data = outline(pending.back());
        pending.pop_back();
        if (data.size() < 10 || s16(data, 0) >= 0)
            continue;
        for (qsizetype at = 10; at + 4 <= data.size();) {
            const quint16 flags = u16(data, at);
            const quint32 component = u16(data, at + 2);
            if (used.insert(component).second)
                pending.push_back(component);
            at += 4 + ((flags & 0x1) ? 4 : 2);
            at += (flags & 0x8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
            if (!(flags & 0x20))
                break;
        }
    }
    QByteArray newGlyf, newLoca;
    newLoca.reserve(qsizetype(count + 1) * 4);
    const auto appendOffset = [&newLoca](quint32 value) {
        char bytes[4];
        qToBigEndian(value, bytes);
        newLoca.append(bytes, 4);
    };
    for (quint32 glyph = 0; glyph < count; ++glyph) {
        appendOffset(quint32(newGlyf.size()));
        if (used.count(glyph)) {
            newGlyf.append(outline(glyph));
            while (newGlyf.size() % 4)
                newGlyf.append('\0');
        }
    }
    appendOffset(quint32(newGlyf.size()));
    head[50] = 0; // long offsets
    head[51] = 1;
    head[8] = head[9] = head[10] = head[11] = 0; // the checksum adjustment, set below

    std::map<QByteArray, QByteArray> tables{{"head", head},
                                            {"hhea", font.fontTable("hhea")},
                                            {"hmtx", font.fontTable("hmtx")},
                                            {"maxp", maxp},
                                            {"loca", newLoca},
                                            {"glyf", newGlyf}};
    for (const char* optional : {"cvt ", "fpgm", "prep"})
        if (QByteArray table = font.fontTable(optional); !table.isEmpty())
            tables.emplace(optional, std::move(table));

    const auto numTables = quint16(tables.size());
    quint16 power = 1, log2 = 0;
    while (power * 2 <= numTables) {
        power *= 2;
        ++log2;
    }
    QByteArray file;
    const auto put16 = [&file](quint16 v) {
        char b[2];
        qToBigEndian(v, b);
        file.append(b, 2);
    };
    const auto put32 = [&file](quint32 v) {
        char b[4];
        qToBigEndian(v, b);
        file.append(b, 4);
    };
    put32(0x00010000);
    put16(numTables);
    put16(quint16(power * 16));
    put16(log2);
    put16(quint16(numTables * 16 - power * 16));
    quint32 at = 12 + 16 * numTables;
    qsizetype headAt = 0;
    for (const auto& [tag, data] : tables) {
        file.append(tag.constData(), 4);
        put32(tableChecksum(data));
        if (tag == "head")
            headAt = at;
        put32(at);
        put32(quint32(data.size()));
        at += quint32((data.size() + 3) & ~3);
    }
    for (const auto& [tag, data] : tables) {
        file.append(data);
        while (file.size() % 4)
            file.append('\0');
    }
    qToBigEndian(quint32(0xB1B0AFBA - tableChecksum(file)), file.data() + headAt + 8);
    return file;
}

// One PDF being written, object by object, pages as they come.
class Writer {
public:
    Writer(QIODevice& device, const QString& fileName, const PdfInfo& info);
    void write(const Page& page);
    void finish();
    int pages() const { return int(m_pages.size()); }

private:
    struct Shaper {
        QFont font;
        double size = 0;                      // points
        std::optional<QFontMetricsF> metrics; // at the shaping resolution
        EmbeddedFont* primary = nullptr;
        std::array<quint32, 256> glyphs{}; // 0: the character is shaped with its line
        std::array<Placed, 256> placed{};
        QHash<QString, ShapedLine> lines;
    };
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

    int reserve() {
        m_offsets.push_back(-1);
        return int(m_offsets.size()) - 1;
    }
    void begin(int object);
    void end() { put("\nendobj\n"); }
    void put(const QByteArray& bytes);
    void putStream(int object, const QByteArray& dictionary, const QByteArray& data, bool deflate = true);
    void flush();

    Shaper& shaper(quint32 style);
    EmbeddedFont& font(const QRawFont& raw);
    Placed place(EmbeddedFont& font, quint32 glyph, const QString& text);
    const ShapedLine& shape(Shaper& shaper, QStringView text);
    const ShapedLine& shapeKept(Shaper& shaper, const QString& text);
    ShapedLine shapeWhole(Shaper& shaper, const QString& text);

    void paint(QByteArray& out, const RectItem& item);
    void paint(QByteArray& out, const LineItem& item);
    void paint(QByteArray& out, const TextRun& run);
    void writeTexts(QByteArray& out);
    void writeLine(QByteArray& out, const TextLine& line);
    void showLine(QByteArray& out, const std::vector<ShapedGlyph>& glyphs, double size, double x, double y);
    void endText(QByteArray& out);
    void useFill(QByteArray& out, std::optional<QRgb> fill);
    void appendRect(QByteArray& out, const QRectF& rect);

    int writePageTree();
    void writeFonts();
    void writeTrueType(const FontResource& resource, const QByteArray& tag);
    void writeType3(const FontResource& resource);
    int writeToUnicode(const FontResource& resource);
    QByteArray xmp() const;

    QIODevice& m_device;
    const QString m_fileName;
    const PdfInfo m_info;
    const QDateTime m_created;
    QByteArray m_buffer;
    qint64 m_written = 0;
    std::vector<qint64> m_offsets{0};
    const int m_pagesObject, m_resourcesObject;
    std::vector<int> m_pages;
    std::vector<int> m_leaves; // the page tree's nodes whose kids are pages, kPagesPerNode each
    QImage m_reference;

    const Page* m_page = nullptr;
    double m_height = 0; // points
    State m_state;
    ShapedLine m_line;                 // the line shaped last from the table
    std::size_t m_item = 0;            // the record being painted
    std::vector<TextLine> m_lines;     // the page's text lines, in painting order
    std::vector<ShapedGlyph> m_glyphs; // theirs
    std::vector<Fill> m_fills;
    std::vector<ShapedGlyph> m_shown;    // the glyphs of the line being shown that show
    std::map<quint32, Shaper> m_shapers; // by style; the styles of a run are shared by its pages
    const TextStyles* m_styles = nullptr;
    std::deque<EmbeddedFont> m_fonts;
    std::deque<FontResource> m_resources;
    PdfOutline m_outline; // the groups, as bookmarks
};

Writer::Writer(QIODevice& device, const QString& fileName, const PdfInfo& info)
    : m_device(device), m_fileName(fileName), m_info(info), m_created(QDateTime::currentDateTimeUtc()),
      m_pagesObject(reserve()), m_resourcesObject(reserve()), m_reference(1, 1, QImage::Format_ARGB32) {
    const int dotsPerMeter = qRound(kShapingDpi / 0.0254);
    m_reference.setDotsPerMeterX(dotsPerMeter);
    m_reference.setDotsPerMeterY(dotsPerMeter);
    put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

void Writer::put(const QByteArray& bytes) {
    m_buffer.append(bytes);
    if (m_buffer.size() >= (1 << 16))
        flush();
}

void Writer::flush() {
    if (m_buffer.isEmpty())
        return;
    if (m_device.write(m_buffer) != m_buffer.size())
        cannotWrite(m_fileName, m_device.errorString());
    m_written += m_buffer.size();
    m_buffer.clear();
}

void Writer::begin(int object) {
    m_offsets[std::size_t(object)] = m_written + m_buffer.size();
    put(QByteArray::number(object) + " 0 obj\n");
}

void Writer::putStream(int object, const QByteArray& dictionary, const QByteArray& data, bool deflate) {
    begin(object);
    const QByteArray body = deflate ? deflated(data) : data;
    put("<<" + dictionary + (deflate ? "/Filter/FlateDecode" : "") + "/Length " +
        QByteArray::number(body.size()) + ">>\nstream\n");
    put(body);
    put("\nendstream");
    end();
}

EmbeddedFont& Writer::font(const QRawFont& raw) {
    const QString family = raw.familyName(), style = raw.styleName();
    for (EmbeddedFont& known : m_fonts)
        if (known.raw.familyName() == family && known.raw.styleName() == style &&
            known.raw.weight() == raw.weight() && known.raw.style() == raw.style())
            return known;
    EmbeddedFont& added = m_fonts.emplace_back();
    added.raw = raw;
    added.raw.setPixelSize(1000);
    // TrueType outlines with the tables a subset is made of; any other font is drawn as Type 3.
    added.trueType = !raw.fontTable("glyf").isEmpty() && !raw.fontTable("loca").isEmpty() &&
                     raw.fontTable("head").size() >= 54 && raw.fontTable("maxp").size() >= 6 &&
                     !raw.fontTable("hhea").isEmpty() && !raw.fontTable("hmtx").isEmpty();
    QByteArray name = postScriptName(raw);
    if (name.isEmpty())
        name = (family + QLatin1Char('-') + style).toLatin1();
    for (const char c : name)
        if (c > 0x20 && c < 0x7F && !std::strchr("()<>[]{}/%#", c))
            added.name.append(c);
    return added;
}

Placed Writer::place(EmbeddedFont& font, quint32 glyph, const QString& text) {
    const QPair<quint32, QString> key(glyph, text);
    if (const auto found = font.placed.constFind(key); found != font.placed.cend())
        return *found;
    const std::size_t limit = font.trueType ? 0x10000 : 0x100;
    if (font.resources.empty() || font.resources.back()->glyphs.size() >= limit) {
        FontResource& resource = m_resources.emplace_back();
        resource.number = int(m_resources.size());
        resource.object = reserve();
        resource.font = &font;
        // Code 0 is the missing glyph's, as font files keep it. In a Type 3 font it is a blank "m"
        // 0.6 em wide: text extractors guess the scale of a Type 3 font from its "m".
        resource.glyphs.push_back(0);
        resource.texts.emplace_back();
        resource.advances.push_back(font.trueType ? designAdvance(font.raw, 0) : 600);
        font.resources.push_back(&resource);
    }
    FontResource& resource = *font.resources.back();
    const Placed placed{&resource, quint16(resource.glyphs.size())};
    resource.glyphs.push_back(glyph);
    resource.texts.push_back(text);
    resource.advances.push_back(designAdvance(font.raw, glyph));
    font.placed.insert(key, placed);
    return placed;
}

Writer::Shaper& Writer::shaper(quint32 style) {
    if (m_styles != m_page->styles.get()) { // another run's styles: their numbers mean other fonts
        m_shapers.clear();
        m_styles = m_page->styles.get();
    }
    if (const auto found = m_shapers.find(style); found != m_shapers.end())
        return found->second;
    Shaper& shaper = m_shapers[style];
    shaper.font = m_page->styles->at(style).font;
    shaper.size = shaper.font.pointSizeF() > 0 ? shaper.font.pointSizeF() : shaper.font.pixelSize() * 0.75;
    const QFont atReference(shaper.font, &m_reference);
    shaper.metrics.emplace(shaper.font, &m_reference);
    const QRawFont raw = QRawFont::fromFont(atReference);
    shaper.primary = &font(raw);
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
const ShapedLine& Writer::shape(Shaper& shaper, QStringView text) {
    m_line.glyphs.clear();
    m_line.width = 0;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code > 0xFF || !shaper.glyphs[code])
            return shapeKept(shaper, text.toString());
        Placed& placed = shaper.placed[code];
        if (!placed.resource)
            placed = place(*shaper.primary, shaper.glyphs[code], QString(c));
        m_line.glyphs.push_back({placed, float(m_line.width), 0, quint32(m_line.glyphs.size())});
        m_line.width += placed.resource->advances[placed.code];
    }
    return m_line;
}

const ShapedLine& Writer::shapeKept(Shaper& shaper, const QString& text) {
    if (const auto found = shaper.lines.constFind(text); found != shaper.lines.cend())
        return *found;
    if (shaper.lines.size() >= kMaxKeptLines)
        shaper.lines.clear();
    return *shaper.lines.insert(text, shapeWhole(shaper, text));
}

// A line shaped by Qt as drawText shapes it (left to right, the fonts falling back where the font
// has no glyph), at the layout's resolution.
ShapedLine Writer::shapeWhole(Shaper& shaper, const QString& text) {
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
        EmbeddedFont* runFont = &font(run.rawFont());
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
            EmbeddedFont* runFont = &font(run.rawFont());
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
        line.glyphs.push_back({place(*glyph.font, glyph.glyph, glyph.text), float(glyph.position.x() * scale),
                               float((baseline - glyph.position.y()) * scale), quint32(glyph.character)});
    QString shownText;
    for (const ShapedGlyph& glyph : line.glyphs)
        shownText += glyph.placed.resource->texts[glyph.placed.code];
    line.inOrder = shownText == text &&
                   std::is_sorted(line.glyphs.begin(), line.glyphs.end(),
                                  [](const ShapedGlyph& a, const ShapedGlyph& b) { return a.x < b.x; });
    return line;
}

void Writer::write(const Page& page) {
    m_page = &page;
    const double width = page.paper.width() * kPointsPerMm;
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

    const int content = reserve();
    putStream(content, {}, out);
    const int object = reserve();
    begin(object);
    if (m_pages.size() % kPagesPerNode == 0)
        m_leaves.push_back(m_leaves.empty() ? m_pagesObject : reserve());
    QByteArray dictionary =
        "<</Type/Page/Parent " + QByteArray::number(m_leaves.back()) + " 0 R/MediaBox[0 0 ";
    appendNumber(dictionary, width);
    appendNumber(dictionary, m_height);
    dictionary.chop(1);
    dictionary += "]/Resources " + QByteArray::number(m_resourcesObject) + " 0 R/Contents " +
                  QByteArray::number(content) + " 0 R>>";
    put(dictionary);
    end();
    m_pages.push_back(object);
    m_outline.add(page, object, m_height);
}

void Writer::appendRect(QByteArray& out, const QRectF& rect) {
    appendNumber(out, rect.left() * kPointsPerMm);
    appendNumber(out, m_height - rect.bottom() * kPointsPerMm);
    appendNumber(out, rect.width() * kPointsPerMm);
    appendNumber(out, rect.height() * kPointsPerMm);
    out.append("re ");
}

void Writer::endText(QByteArray& out) {
    if (!m_state.inText)
        return;
    out.append("ET\n");
    m_state.inText = false;
}

void Writer::useFill(QByteArray& out, std::optional<QRgb> fill) {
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

void Writer::paint(QByteArray& out, const RectItem& item) {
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

void Writer::paint(QByteArray& out, const LineItem& item) {
    endText(out);
    appendNumber(out, item.line.x1() * kPointsPerMm);
    appendNumber(out, m_height - item.line.y1() * kPointsPerMm);
    out.append("m ");
    appendNumber(out, item.line.x2() * kPointsPerMm);
    appendNumber(out, m_height - item.line.y2() * kPointsPerMm);
    out.append("l S\n");
}

void Writer::paint(QByteArray& out, const TextRun& run) {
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
    Shaper& shaper = this->shaper(run.style);
    const double emPerMm = kPointsPerMm / shaper.size * 1000; // thousandths of an em per mm
    const std::size_t first = m_lines.size();
    bool fits = true;
    double top = run.rect.top();
    const auto add = [&](QStringView characters) {
        const ShapedLine& shaped = shape(shaper, characters);
        const double width = shaped.width / emPerMm;
        double x = run.rect.left();
        if (style.alignment & Qt::AlignRight)
            x = run.rect.right() - width;
        else if (style.alignment & Qt::AlignHCenter)
            x = run.rect.center().x() - width / 2;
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
        fits = fits && shaped.width <= run.rect.width() * emPerMm + 1e-3;
        top += style.lineHeight;
    };
    if (style.multiLine)
        for (const QStringView line : text.tokenize(QLatin1Char('\n')))
            add(line);
    else
        add(text);
    fits = fits && double(m_lines.size() - first) * style.lineHeight <= run.rect.height() + 1e-6;
    if (style.clip && !fits)
        for (std::size_t i = first; i < m_lines.size(); ++i)
            m_lines[i].clip = run.rect;
}

// The page's text lines in reading order: row by row from the top, each row from left to right.
// Lines whose baselines are within half a line of the row's first are on its row.
void Writer::writeTexts(QByteArray& out) {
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
void Writer::writeLine(QByteArray& out, const TextLine& line) {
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
void Writer::showLine(QByteArray& out, const std::vector<ShapedGlyph>& glyphs, double size, double x,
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

void Writer::writeFonts() {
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

int Writer::writeToUnicode(const FontResource& resource) {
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
    const int object = reserve();
    putStream(object, {}, cmap);
    return object;
}

// A composite font whose codes (CIDs) map to the glyphs of a subset of the font file.
void Writer::writeTrueType(const FontResource& resource, const QByteArray& tag) {
    const EmbeddedFont& font = *resource.font;
    const QByteArray head = font.raw.fontTable("head"), hhea = font.raw.fontTable("hhea");
    const double perUnit = 1000.0 / std::max<quint16>(1, u16(head, 18));
    const QByteArray baseFont = tag + '+' + font.name;

    const QByteArray file =
        subsetTrueType(font.raw, std::set<quint32>(resource.glyphs.begin(), resource.glyphs.end()));
    const int fileObject = reserve();
    putStream(fileObject, "/Length1 " + QByteArray::number(file.size()), file);

    const std::size_t count = resource.glyphs.size();
    QByteArray cidSet(qsizetype((count + 7) / 8), '\0'); // every code up to the last is used
    for (std::size_t code = 0; code < count; ++code)
        cidSet[qsizetype(code / 8)] = char(cidSet[qsizetype(code / 8)] | (0x80 >> (code % 8)));
    const int cidSetObject = reserve();
    putStream(cidSetObject, {}, cidSet);
    QByteArray toGlyph;
    toGlyph.reserve(qsizetype(count) * 2);
    for (const quint32 glyph : resource.glyphs) {
        toGlyph.append(char(glyph >> 8));
        toGlyph.append(char(glyph & 0xFF));
    }
    const int toGlyphObject = reserve();
    putStream(toGlyphObject, {}, toGlyph);

    const int descriptor = reserve();
    begin(descriptor);
    QByteArray d = "<</Type/FontDescriptor/FontName/" + baseFont + "/Flags 4/FontBBox[";
    for (const int at : {36, 38, 40, 42})
        appendNumber(d, s16(head, at) * perUnit);
    d.chop(1);
    d += "]/ItalicAngle 0/Ascent ";
    appendNumber(d, s16(hhea, 4) * perUnit);
    d += "/Descent ";
    appendNumber(d, s16(hhea, 6) * perUnit);
    d += "/CapHeight ";
    appendNumber(d, s16(hhea, 4) * perUnit);
    d += "/StemV 80/FontFile2 " + QByteArray::number(fileObject) + " 0 R/CIDSet " +
         QByteArray::number(cidSetObject) + " 0 R>>";
    put(d);
    end();

    const int cidFont = reserve();
    begin(cidFont);
    QByteArray c = "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + baseFont +
                   "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor " +
                   QByteArray::number(descriptor) + " 0 R/CIDToGIDMap " + QByteArray::number(toGlyphObject) +
                   " 0 R/DW 0/W[0[";
    for (const double advance : resource.advances)
        appendNumber(c, advance);
    c.chop(1);
    c += "]]>>";
    put(c);
    end();

    const int toUnicode = writeToUnicode(resource);
    begin(resource.object);
    put("<</Type/Font/Subtype/Type0/BaseFont/" + baseFont + "/Encoding/Identity-H/DescendantFonts[" +
        QByteArray::number(cidFont) + " 0 R]/ToUnicode " + QByteArray::number(toUnicode) + " 0 R>>");
    end();
}

// Each glyph drawn from its outline, in thousandths of an em.
void Writer::writeType3(const FontResource& resource) {
    const EmbeddedFont& font = *resource.font;
    QByteArray procs = "<<", differences = "[0", widths = "[";
    QRectF box;
    for (std::size_t code = 0; code < resource.glyphs.size(); ++code) {
        const QPainterPath path = code == 0 ? QPainterPath() : font.raw.pathForGlyph(resource.glyphs[code]);
        const QRectF bounds = path.boundingRect();
        box = box.united(bounds);
        QByteArray proc;
        appendNumber(proc, resource.advances[code]);
        proc += "0 ";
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
        const int object = reserve();
        putStream(object, {}, proc);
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
    begin(resource.object);
    QByteArray f = "<</Type/Font/Subtype/Type3/FontBBox[";
    appendNumber(f, std::floor(box.left()));
    appendNumber(f, std::floor(-box.bottom()));
    appendNumber(f, std::ceil(box.right()));
    appendNumber(f, std::ceil(-box.top()));
    f.chop(1);
    f += "]/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs" + procs + "/Encoding<</Type/Encoding/Differences" +
         differences + ">>/FirstChar 0/LastChar " +
         QByteArray::number(qulonglong(resource.glyphs.size() - 1)) + "/Widths" + widths +
         "/Resources<<>>/ToUnicode " + QByteArray::number(toUnicode) + " 0 R>>";
    put(f);
    end();
}

// The document's metadata as XMP, as its information dictionary gives it; a PDF/A file names its
// part and conformance level there.
QByteArray Writer::xmp() const {
    const QString date = m_created.toString(Qt::ISODate);
    const QString archive = m_info.archive
                                ? QStringLiteral("<rdf:Description rdf:about='' "
                                                 "xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'>\n"
                                                 "<pdfaid:part>1</pdfaid:part>\n"
                                                 "<pdfaid:conformance>B</pdfaid:conformance>\n"
                                                 "</rdf:Description>\n")
                                : QString();
    const QString author =
        m_info.author.isEmpty()
            ? QString()
            : QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n")
                  .arg(m_info.author.toHtmlEscaped());
    return QStringLiteral(
               "<?xpacket begin='\uFEFF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
               "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
               "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
               "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
               "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>\n"
               "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>\n"
               "%2"
               "<xmp:CreatorTool>%3</xmp:CreatorTool>\n"
               "<xmp:CreateDate>%4</xmp:CreateDate>\n"
               "<xmp:ModifyDate>%4</xmp:ModifyDate>\n"
               "<pdf:Producer>%3</pdf:Producer>\n"
               "</rdf:Description>\n"
               "%5"
               "</rdf:RDF>\n"
               "</x:xmpmeta>\n"
               "<?xpacket end='w'?>")
        .arg(m_info.title.toHtmlEscaped(), author, QString::fromLatin1(kProducer), date, archive)
        .toUtf8();
}

// The nodes of the page tree, level by level from the leaves up, each with kPagesPerNode kids at
// most; returns the root's object. One leaf is the root itself.
int Writer::writePageTree() {
    struct Node {
        int object = 0;
        std::size_t count = 0; // pages below
    };
    std::vector<Node> kids;
    for (const int page : m_pages)
        kids.push_back({page, 1});
    std::vector<int> objects = m_leaves;
    while (true) {
        const std::size_t nodes = (kids.size() + kPagesPerNode - 1) / kPagesPerNode;
        std::vector<int> parents;
        if (nodes > 1) // the level above, each parent taking kPagesPerNode nodes of this one
            for (std::size_t i = 0; i < nodes; i += kPagesPerNode)
                parents.push_back(reserve());
        std::vector<Node> level;
        for (std::size_t n = 0; n < nodes; ++n) {
            const std::size_t from = n * kPagesPerNode, to = std::min(kids.size(), from + kPagesPerNode);
            Node node{objects[n], 0};
            QByteArray list;
            for (std::size_t k = from; k < to; ++k) {
                node.count += kids[k].count;
                list += QByteArray::number(kids[k].object) + " 0 R ";
            }
            list.chop(1);
            begin(node.object);
            QByteArray dictionary = "<</Type/Pages";
            if (!parents.empty())
                dictionary += "/Parent " + QByteArray::number(parents[n / kPagesPerNode]) + " 0 R";
            put(dictionary + "/Count " + QByteArray::number(qulonglong(node.count)) + "/Kids[" + list +
                "]>>");
            end();
            level.push_back(node);
        }
        if (parents.empty())
            return level.front().object;
        kids = std::move(level);
        objects = std::move(parents);
    }
}

void Writer::finish() {
    if (m_pages.empty()) { // no pages still give a valid file of one blank page
        Page blank;
        blank.paper = QSizeF(210, 297);
        write(blank);
    }
    writeFonts();

    begin(m_resourcesObject);
    QByteArray resources = "<</ProcSet[/PDF/Text]/Font<<";
    for (const FontResource& resource : m_resources)
        resources +=
            "/F" + QByteArray::number(resource.number) + ' ' + QByteArray::number(resource.object) + " 0 R";
    put(resources + ">>>>");
    end();

    const int root = writePageTree();

    const int metadata = reserve();
    putStream(metadata, "/Type/Metadata/Subtype/XML", xmp(), false);

    QByteArray intents;
    if (m_info.archive) {
        QFile profile(QStringLiteral(":/qpdf/sRGB2014.icc"));
        if (!profile.open(QIODevice::ReadOnly))
            cannotWrite(m_fileName, QStringLiteral("the sRGB colour profile is missing"));
        const int icc = reserve();
        putStream(icc, "/N 3", profile.readAll());
        const int intent = reserve();
        begin(intent);
        put("<</Type/OutputIntent/S/GTS_PDFA1/OutputConditionIdentifier(sRGB IEC61966-2.1)/Info(sRGB "
            "IEC61966-2.1)/DestOutputProfile " +
            QByteArray::number(icc) + " 0 R>>");
        end();
        intents = "/OutputIntents[" + QByteArray::number(intent) + " 0 R]";
    }

    QByteArray outlines;
    if (!m_outline.empty())
        outlines = "/Outlines " +
                   QByteArray::number(m_outline.write([this] { return reserve(); },
                                                      [this](int object, const QByteArray& dictionary) {
                                                          begin(object);
                                                          put(dictionary);
                                                          end();
                                                      })) +
                   " 0 R/PageMode/UseOutlines";

    const int catalog = reserve();
    begin(catalog);
    put("<</Type/Catalog/Pages " + QByteArray::number(root) + " 0 R/Metadata " +
        QByteArray::number(metadata) + " 0 R" + intents + outlines + ">>");
    end();

    const QByteArray date = "(D:" + m_created.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)";
    const int info = reserve();
    begin(info);
    QByteArray dictionary = "<</Title " + textString(m_info.title);
    if (!m_info.author.isEmpty())
        dictionary += "/Author " + textString(m_info.author);
    dictionary += "/Creator(" + kProducer + ")/Producer(" + kProducer + ")/CreationDate " + date +
                  "/ModDate " + date + ">>";
    put(dictionary);
    end();

    flush();
    const qint64 xref = m_written;
    QByteArray table =
        "xref\n0 " + QByteArray::number(qulonglong(m_offsets.size())) + "\n0000000000 65535 f \n";
    for (std::size_t object = 1; object < m_offsets.size(); ++object)
        table += QByteArray::number(m_offsets[object]).rightJustified(10, '0') + " 00000 n \n";
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(m_created.toString(Qt::ISODateWithMs).toUtf8());
    hash.addData(m_info.title.toUtf8());
    hash.addData(m_fileName.toUtf8());
    hash.addData(QByteArray::number(qulonglong(m_pages.size())));
    const QByteArray id = '<' + hash.result().toHex().toUpper() + '>';
    table += "trailer\n<</Size " + QByteArray::number(qulonglong(m_offsets.size())) + "/Root " +
             QByteArray::number(catalog) + " 0 R/Info " + QByteArray::number(info) + " 0 R/ID[" + id + id +
             "]>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    put(table);
    flush();
}

// Writes into fileName the pages that each gives the writer; returns the page count.
int writePages(const QString& fileName, const PdfInfo& info, const std::function<void(Writer&)>& each) {
    io::OutputTarget target(fileName);
    Writer writer(target.device(), fileName, info);
    each(writer);
    const int count = writer.pages();
    writer.finish();
    target.commit();
    return count;
}

} // namespace

void writePdf(const std::vector<Page>& pages, const QString& fileName, const PdfInfo& info) {
    writePages(fileName, info, [&pages](Writer& writer) {
        for (const Page& page : pages)
            writer.write(page);
    });
}

int writePdf(LayoutRun& run, const QString& fileName, const PdfInfo& info) {
    return writePages(fileName, info, [&run](Writer& writer) {
        while (const std::optional<Page> page = run.nextPage())
            writer.write(*page);
    });
}

void writePdf(const PageStore& pages, const QString& fileName, const PdfInfo& info) {
    writePages(fileName, info, [&pages](Writer& writer) {
        for (int index = 0; index < pages.size(); ++index)
            writer.write(pages.page(index));
    });
}

} // namespace yvo::report
