#include "platform/report/PageRecords.h"

#include <QDataStream>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <zlib.h>

// A record, before compression, little-endian, in columns so that like values lie together and
// compress well:
//   f64 paper width, f64 paper height (mm)
//   u32 item count N, u32 character count C (UTF-16 units), u32 group start count G
//   u8[N]     kinds: 0 line, 1 to 4 rect (1 + filled 1 + outlined 2), 5 text
//   f64[4][N] the places of the items, one column after the other: a rect's or a text's left,
//             top, width and height, a line's x1, y1, x2, y2
//   per text, in item order, four columns: u16 style, u32 length, u32 start less the previous
//             text's end (mod 2^32), f32 width
//   u32 per filled rect: its fill as QRgb
//   u16[C]    the characters
//   per group start: u32 key length, u16[] key, i32 level, f64 top
//   only when the page has detail rows: varint R, then per row three varints (LEB128): its number
//             less the previous row's number plus one (the first's less 0), its first item less the
//             previous row's end, its item count. Rows follow each other, so a row takes three bytes
//             that are nearly always the same, and about nothing once compressed.
namespace yvo::report {

namespace {

// A record's size before compression: far above any page's (a full page is a few tens of KB).
constexpr quint32 kMaxRecordBytes = 64u << 20;
constexpr quint32 kMaxStyles = 65536;
constexpr qsizetype kMaxFontText = 1000; // characters of a family or style name
constexpr quint32 kMaxFamilies = 64;
constexpr double kMinFontSize = 0.5;  // points or pixels
constexpr double kMaxFontSize = 1000; // points or pixels
constexpr double kMaxPaper = 10000;   // mm
// Places, widths and tops (mm) a painter and the PDF writer take: ten times the largest paper, so
// an item may stand off its page, yet far from where coordinates overflow in device units.
constexpr double kMaxPlace = 10 * kMaxPaper;
constexpr int kMaxGroupLevel = 255;
constexpr int kCompression = 6;

enum : quint8 { kLine = 0, kRect = 1, kText = 5 };
enum : quint8 { kFilled = 1, kOutlined = 2 };

[[noreturn]] void fail(const char* what) {
    throw RecordError(std::string("damaged page record: ") + what);
}

class Writer {
public:
    template <typename T> void put(T value) {
        const T le = qToLittleEndian(value);
        m_bytes.append(reinterpret_cast<const char*>(&le), sizeof le);
    }
    void putNumber(double value) { put(std::bit_cast<quint64>(value)); }
    void putWidth(float value) { put(std::bit_cast<quint32>(value)); }
    void putVarint(quint64 value) {
        while (value >= 0x80) {
            m_bytes.append(char(quint8(value) | 0x80));
            value >>= 7;
        }
        m_bytes.append(char(value));
    }
    void putText(QStringView text) {
        for (const QChar c : text)
            put(quint16(c.unicode()));
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

class Reader {
public:
    explicit Reader(QByteArrayView data) : m_data(data) {}

    template <typename T> T take() {
        need(sizeof(T));
        const T value = qFromLittleEndian<T>(m_data.data() + m_at);
        m_at += qsizetype(sizeof(T));
        return value;
    }
    double number() { return finite<double, quint64>("a number is not finite"); }
    // A place on or near the page, in mm.
    double place() {
        const double value = number();
        if (std::abs(value) > kMaxPlace)
            fail("a place lies far off the page");
        return value;
    }
    float width() {
        const float value = finite<float, quint32>("a width is not finite");
        if (!(value >= 0 && value <= kMaxPlace))
            fail("a width is impossible");
        return value;
    }
    quint32 varint() {
        quint64 value = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = take<quint8>();
            if (shift > 28 || (shift == 28 && (byte & 0x70) != 0))
                fail("a number is too large");
            value |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return quint32(value);
        }
    }
    QString text(quint32 length) {
        need(qint64(length) * 2);
        QString text(qsizetype(length), Qt::Uninitialized);
        for (QChar& c : text)
            c = QChar(take<quint16>());
        return text;
    }
    // Fails unless at least bytes more are there.
    void need(qint64 bytes) const {
        if (bytes > m_data.size() - m_at)
            fail("it ends too soon");
    }
    bool atEnd() const { return m_at == m_data.size(); }

private:
    template <typename Value, typename Bits> Value finite(const char* what) {
        const auto value = std::bit_cast<Value>(take<Bits>());
        if (!std::isfinite(value))
            fail(what);
        return value;
    }
    QByteArrayView m_data;
    qsizetype m_at = 0;
};

struct Place {
    double a, b, c, d;
};

Place placeOf(const DrawItem& item) {
    if (const auto* rect = std::get_if<RectItem>(&item))
        return {rect->rect.x(), rect->rect.y(), rect->rect.width(), rect->rect.height()};
    if (const auto* line = std::get_if<LineItem>(&item))
        return {line->line.x1(), line->line.y1(), line->line.x2(), line->line.y2()};
    const QRectF& rect = std::get<TextRun>(item).rect;
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// The record's data, inflated in steps into the size its first four bytes claim (qCompress's
// format) and never past it: a record that inflates to more, or to less, is damaged.
QByteArray uncompressed(QByteArrayView record) {
    if (record.size() < 4)
        fail("it ends too soon");
    const quint32 claimed = qFromBigEndian<quint32>(record.data());
    if (claimed > kMaxRecordBytes)
        fail("it claims too many bytes");
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw std::bad_alloc();
    const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&stream, inflateEnd);
    QByteArray data;
    data.reserve(qsizetype(claimed) + 1);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(record.data() + 4));
    stream.avail_in = uInt(record.size() - 4);
    constexpr quint32 kStep = 1u << 20;
    int status = Z_OK;
    while (status == Z_OK) {
        // One byte beyond the claim shows a record that would inflate to more.
        const quint32 room = std::min(kStep, claimed + 1 - quint32(data.size()));
        const qsizetype at = data.size();
        data.resize(at + qsizetype(room));
        stream.next_out = reinterpret_cast<Bytef*>(data.data() + at);
        stream.avail_out = room;
        status = inflate(&stream, Z_NO_FLUSH);
        data.resize(data.size() - qsizetype(stream.avail_out));
        if (quint32(data.size()) > claimed)
            fail("its compressed data are broken");
    }
    if (status != Z_STREAM_END || quint32(data.size()) != claimed)
        fail("its compressed data are broken");
    return data;
}

} // namespace

QByteArray encodePage(const Page& page) {
    Writer out;
    out.putNumber(page.paper.width());
    out.putNumber(page.paper.height());
    out.put(quint32(page.items.size()));
    out.put(quint32(page.characters.size()));
    out.put(quint32(page.groupStarts.size()));

    std::vector<DrawItem> items(page.items.begin(), page.items.end());
    for (const DrawItem& item : items) {
        if (const auto* rect = std::get_if<RectItem>(&item))
            out.put(quint8(kRect + ((rect->fill ? kFilled : 0) | (rect->outline ? kOutlined : 0))));
        else
            out.put(std::holds_alternative<LineItem>(item) ? kLine : kText);
    }
    for (double Place::*part : {&Place::a, &Place::b, &Place::c, &Place::d})
        for (const DrawItem& item : items)
            out.putNumber(placeOf(item).*part);
    std::vector<const TextRun*> texts;
    for (const DrawItem& item : items)
        if (const auto* run = std::get_if<TextRun>(&item))
            texts.push_back(run);
    for (const TextRun* run : texts)
        out.put(quint16(run->style));
    for (const TextRun* run : texts)
        out.put(quint32(run->length));
    quint32 end = 0;
    for (const TextRun* run : texts) {
        out.put(quint32(run->start - end));
        end = run->start + run->length;
    }
    for (const TextRun* run : texts)
        out.putWidth(run->width);
    for (const DrawItem& item : items)
        if (const auto* rect = std::get_if<RectItem>(&item); rect && rect->fill)
            out.put(quint32(rect->fill->rgba()));
    out.putText(page.characters);
    for (const GroupStart& start : page.groupStarts) {
        out.put(quint32(start.key.size()));
        out.putText(start.key);
        out.put(qint32(start.level));
        out.putNumber(start.top);
    }
    if (!page.rowBands.empty()) {
        out.putVarint(page.rowBands.size());
        qint64 nextRow = 0;
        quint32 end = 0;
        for (const RowBand& band : page.rowBands) {
            if (band.row < nextRow || band.firstItem < end)
                throw std::logic_error("a page's rows are out of order");
            out.putVarint(quint64(band.row - nextRow));
            out.putVarint(band.firstItem - end);
            out.putVarint(band.itemCount);
            nextRow = qint64(band.row) + 1;
            end = band.firstItem + band.itemCount;
        }
    }
    return qCompress(out.bytes(), kCompression);
}

Page decodePage(QByteArrayView record, std::shared_ptr<const TextStyles> styles) {
    const QByteArray data = uncompressed(record);
    Reader in(data);
    Page page;
    page.styles = styles ? std::move(styles) : std::make_shared<const TextStyles>();
    const double width = in.number();
    const double height = in.number();
    if (!(width > 0 && width <= kMaxPaper && height > 0 && height <= kMaxPaper))
        fail("its paper size is impossible");
    page.paper = QSizeF(width, height);
    const quint32 count = in.take<quint32>();
    const quint32 characters = in.take<quint32>();
    const quint32 groups = in.take<quint32>();
    in.need(qint64(count) * (1 + 4 * 8)); // before anything is sized by the count

    std::vector<quint8> kinds(count);
    std::size_t texts = 0;
    std::size_t fills = 0;
    for (quint8& kind : kinds) {
        kind = in.take<quint8>();
        if (kind > kText)
            fail("an item is of no known kind");
        texts += kind == kText;
        fills += kind != kLine && kind != kText && ((kind - kRect) & kFilled);
    }
    std::vector<Place> places(count);
    for (double Place::*part : {&Place::a, &Place::b, &Place::c, &Place::d})
        for (Place& place : places)
            place.*part = in.place();

    in.need(qint64(texts) * (2 + 4 + 4 + 4) + qint64(fills) * 4 + qint64(characters) * 2);
    std::vector<TextRun> runs(texts);
    for (TextRun& run : runs) {
        run.style = in.take<quint16>();
        if (run.style >= page.styles->size())
            fail("a text names a style the table does not have");
    }
    for (TextRun& run : runs)
        run.length = in.take<quint32>();
    quint32 end = 0;
    for (TextRun& run : runs) {
        run.start = end + in.take<quint32>();
        if (quint64(run.start) + run.length > characters)
            fail("a text lies beyond the page's characters");
        end = run.start + run.length;
    }
    for (TextRun& run : runs)
        run.width = in.width();
    std::vector<QColor> fillColors(fills);
    for (QColor& fill : fillColors)
        fill = QColor::fromRgba(in.take<quint32>());
    page.characters = in.text(characters);

    page.items.reserve(count);
    auto run = runs.begin();
    auto fill = fillColors.begin();
    for (std::size_t i = 0; i < count; ++i) {
        const auto [a, b, c, d] = places[i];
        if (kinds[i] == kLine) {
            page.items.push_back(LineItem{QLineF(a, b, c, d)});
        } else if (kinds[i] == kText) {
            run->rect = QRectF(a, b, c, d);
            page.items.push_back(*run++);
        } else {
            const int flags = kinds[i] - kRect;
            RectItem rect{QRectF(a, b, c, d), std::nullopt, bool(flags & kOutlined)};
            if (flags & kFilled)
                rect.fill = *fill++;
            page.items.push_back(rect);
        }
    }

    in.need(qint64(groups) * (4 + 4 + 8));
    page.groupStarts.reserve(groups);
    for (quint32 i = 0; i < groups; ++i) {
        GroupStart start;
        start.key = in.text(in.take<quint32>());
        start.level = in.take<qint32>();
        if (start.level < 0 || start.level > kMaxGroupLevel)
            fail("a group's level is impossible");
        start.top = in.place();
        page.groupStarts.push_back(std::move(start));
    }
    if (!in.atEnd()) {
        const quint32 rows = in.varint();
        in.need(qint64(rows) * 3);
        page.rowBands.reserve(rows);
        quint64 nextRow = 0;
        quint64 end = 0;
        for (quint32 i = 0; i < rows; ++i) {
            RowBand band;
            const quint64 row = nextRow + in.varint();
            const quint64 first = end + in.varint();
            const quint64 itemCount = in.varint();
            if (row > std::numeric_limits<quint32>::max() || first + itemCount > count)
                fail("a row lies beyond the page's items");
            band.row = quint32(row);
            band.firstItem = quint32(first);
            band.itemCount = quint32(itemCount);
            page.rowBands.push_back(band);
            nextRow = row + 1;
            end = first + itemCount;
        }
    }
    if (!in.atEnd())
        fail("it goes on past its end");
    return page;
}

// A font as the properties it sets (its resolve mask) and their values; those it leaves unset
// follow the application's font, as they did where it was written. Never QDataStream's own QFont
// and QColor formats: reading them trusts the counts and kinds they read.
void writeFont(QDataStream& out, const QFont& font) {
    const QStringList families = font.families();
    out << quint32(font.resolveMask()) << quint32(families.size());
    for (const QString& family : families)
        out << family;
    out << font.styleName() << font.pointSizeF() << qint32(font.pixelSize()) << qint32(font.weight())
        << quint8(font.style()) << font.underline() << font.overline() << font.strikeOut()
        << font.fixedPitch() << font.kerning() << qint32(font.stretch()) << quint8(font.letterSpacingType())
        << font.letterSpacing() << font.wordSpacing() << quint8(font.capitalization())
        << quint8(font.hintingPreference()) << quint32(font.styleStrategy()) << quint8(font.styleHint());
}

// A family or style name as fonts are named: printable characters, whole UTF-16, not too long.
bool isFontName(const QString& name) {
    return name.size() <= kMaxFontText && name.isValidUtf16() &&
           std::none_of(name.begin(), name.end(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

QFont readFont(QDataStream& in, const std::function<void(bool)>& check) {
    quint32 mask = 0, familyCount = 0, strategy = 0;
    in >> mask >> familyCount;
    check(familyCount <= kMaxFamilies);
    QStringList families;
    for (quint32 i = 0; i < familyCount; ++i) {
        QString family;
        in >> family;
        check(isFontName(family));
        families << family;
    }
    QString styleName;
    double pointSize = 0, letterSpacing = 0, wordSpacing = 0;
    qint32 pixelSize = 0, weight = 0, stretch = 0;
    quint8 style = 0, spacingType = 0, capitalization = 0, hinting = 0, styleHint = 0;
    bool underline = false, overline = false, strikeOut = false, fixedPitch = false, kerning = false;
    in >> styleName >> pointSize >> pixelSize >> weight >> style >> underline >> overline >> strikeOut >>
        fixedPitch >> kerning >> stretch >> spacingType >> letterSpacing >> wordSpacing >> capitalization >>
        hinting >> strategy >> styleHint;
    // A font is sized in pixels or in points, never both: the other size reads -1.
    const bool sized = pixelSize > 0
                           ? pixelSize <= kMaxFontSize && pointSize == -1
                           : pixelSize == -1 && pointSize >= kMinFontSize && pointSize <= kMaxFontSize;
    check(isFontName(styleName) && sized && weight >= 1 && weight <= 1000 && style <= QFont::StyleOblique &&
          stretch >= 0 && stretch <= 4000 && spacingType <= QFont::AbsoluteSpacing &&
          std::isfinite(letterSpacing) && std::abs(letterSpacing) <= 1000 && std::isfinite(wordSpacing) &&
          std::abs(wordSpacing) <= 1000 && capitalization <= QFont::Capitalize &&
          hinting <= QFont::PreferFullHinting && styleHint <= QFont::Fantasy && strategy <= 0xFFFF);

    QFont font;
    const auto set = [mask](QFont::ResolveProperties property) { return (mask & property) != 0; };
    if (set(QFont::FamiliesResolved) || set(QFont::FamilyResolved))
        font.setFamilies(families);
    if (set(QFont::StyleNameResolved))
        font.setStyleName(styleName);
    if (set(QFont::SizeResolved)) {
        if (pixelSize > 0)
            font.setPixelSize(pixelSize);
        else
            font.setPointSizeF(pointSize);
    }
    if (set(QFont::WeightResolved))
        font.setWeight(QFont::Weight(weight));
    if (set(QFont::StyleResolved))
        font.setStyle(QFont::Style(style));
    if (set(QFont::UnderlineResolved))
        font.setUnderline(underline);
    if (set(QFont::OverlineResolved))
        font.setOverline(overline);
    if (set(QFont::StrikeOutResolved))
        font.setStrikeOut(strikeOut);
    if (set(QFont::FixedPitchResolved))
        font.setFixedPitch(fixedPitch);
    if (set(QFont::KerningResolved))
        font.setKerning(kerning);
    if (set(QFont::StretchResolved))
        font.setStretch(stretch);
    if (set(QFont::LetterSpacingResolved))
        font.setLetterSpacing(QFont::SpacingType(spacingType), letterSpacing);
    if (set(QFont::WordSpacingResolved))
        font.setWordSpacing(wordSpacing);
    if (set(QFont::CapitalizationResolved))
        font.setCapitalization(QFont::Capitalization(capitalization));
    if (set(QFont::HintingPreferenceResolved))
        font.setHintingPreference(QFont::HintingPreference(hinting));
    if (set(QFont::StyleStrategyResolved))
        font.setStyleStrategy(QFont::StyleStrategy(strategy));
    if (set(QFont::StyleHintResolved))
        font.setStyleHint(QFont::StyleHint(styleHint), QFont::StyleStrategy(strategy));
    return font;
}

void writeStyles(QDataStream& out, const TextStyles& styles) {
    out << quint32(styles.size());
    for (const TextStyle& style : styles) {
        writeFont(out, style.font);
        out << quint32(style.alignment.toInt()) << style.lineHeight << style.ascent << bool(style.background)
            << quint64(style.background.value_or(QColor()).rgba64()) << style.clip << style.multiLine;
    }
}

TextStyles readStyles(QDataStream& in) {
    const std::function<void(bool)> check = [&in](bool sound) {
        if (in.status() != QDataStream::Ok || !sound)
            throw RecordError("damaged style table");
    };
    quint32 count = 0;
    in >> count;
    check(count <= kMaxStyles);
    TextStyles styles;
    for (quint32 i = 0; i < count; ++i) {
        TextStyle style;
        style.font = readFont(in, check);
        quint32 alignment = 0;
        bool background = false;
        quint64 color = 0;
        in >> alignment >> style.lineHeight >> style.ascent >> background >> color >> style.clip >>
            style.multiLine;
        check(std::isfinite(style.lineHeight) && std::isfinite(style.ascent) &&
              std::abs(style.lineHeight) <= kMaxPaper && std::abs(style.ascent) <= kMaxPaper &&
              (alignment & ~quint32(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) == 0);
        style.alignment = Qt::Alignment::fromInt(int(alignment));
        if (background)
            style.background = QColor::fromRgba64(QRgba64::fromRgba64(color));
        styles.push_back(std::move(style));
    }
    return styles;
}

PageStore::PageStore(std::shared_ptr<const TextStyles> styles, std::vector<QByteArray> records)
    : m_styles(std::move(styles)), m_records(std::move(records)) {
    for (const QByteArray& record : m_records)
        m_bytes += std::size_t(record.capacity());
}

void PageStore::add(const Page& page) {
    if (page.styles && page.styles != m_styles) {
        const TextStyles& mine = *m_styles;
        const TextStyles& theirs = *page.styles;
        const std::size_t common = std::min(mine.size(), theirs.size());
        if (!std::equal(mine.begin(), mine.begin() + std::ptrdiff_t(common), theirs.begin()))
            throw std::logic_error("A page of another run cannot join these pages");
        if (theirs.size() > mine.size())
            m_styles = page.styles;
    }
    m_records.push_back(encodePage(page));
    m_records.back().squeeze();
    m_bytes += std::size_t(m_records.back().capacity());
}

void PageStore::clear() {
    m_records.clear();
    m_bytes = 0;
    m_styles = std::make_shared<const TextStyles>();
}

Page PageStore::page(int index) const {
    return decodePage(record(index), m_styles);
}

std::size_t PageStore::bytes() const {
    return m_bytes + m_records.capacity() * sizeof(QByteArray);
}

} // namespace yvo::report
