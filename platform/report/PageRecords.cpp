#include "platform/report/PageRecords.h"

#include <QDataStream>
#include <QtEndian>
#include <bit>
#include <cmath>
#include <functional>
#include <string>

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
namespace yvo::report {

namespace {

// A record's size before compression: far above any page's (a full page is a few tens of KB).
constexpr quint32 kMaxRecordBytes = 64u << 20;
constexpr quint32 kMaxStyles = 65536;
constexpr qsizetype kMaxFontText = 1000; // characters of a family or style name
constexpr quint32 kMaxFamilies = 64;
constexpr double kMaxFontSize = 1000; // points or pixels
constexpr double kMaxPaper = 10000;   // mm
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
    float width() { return finite<float, quint32>("a width is not finite"); }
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

QByteArray uncompressed(QByteArrayView record) {
    if (record.size() < 4)
        fail("it ends too soon");
    const quint32 claimed = qFromBigEndian<quint32>(record.data());
    if (claimed > kMaxRecordBytes)
        fail("it claims too many bytes");
    QByteArray data = qUncompress(reinterpret_cast<const uchar*>(record.data()), record.size());
    if (data.size() != qsizetype(claimed))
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
            place.*part = in.number();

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
        start.top = in.number();
        page.groupStarts.push_back(std::move(start));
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

QFont readFont(QDataStream& in, const std::function<void(bool)>& check) {
    quint32 mask = 0, familyCount = 0, strategy = 0;
    in >> mask >> familyCount;
    check(familyCount <= kMaxFamilies);
    QStringList families;
    for (quint32 i = 0; i < familyCount; ++i) {
        QString family;
        in >> family;
        check(family.size() <= kMaxFontText);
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
    const bool sized =
        (pointSize > 0 && pointSize <= kMaxFontSize) || (pixelSize > 0 && pixelSize <= kMaxFontSize);
    check(styleName.size() <= kMaxFontText && sized && weight >= 1 && weight <= 1000 &&
          style <= QFont::StyleOblique && stretch >= 0 && stretch <= 4000 &&
          spacingType <= QFont::AbsoluteSpacing && std::isfinite(letterSpacing) &&
          std::abs(letterSpacing) <= 1000 && std::isfinite(wordSpacing) && std::abs(wordSpacing) <= 1000 &&
          capitalization <= QFont::Capitalize && hinting <= QFont::PreferFullHinting &&
          styleHint <= QFont::Fantasy && strategy <= 0xFFFF);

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
