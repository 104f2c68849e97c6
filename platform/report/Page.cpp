/*
 * Packs draw items into fixed-size records and reads them back as variants, and gives tests and
 * tools a text view of a laid-out page. DrawItems::push_back flattens each item into a Record
 * tagged by kind, and at() rebuilds the variant from that tag, so iterating yields new values, not
 * references. A text's characters are a slice of Page::characters and its look an entry of the
 * shared style table. texts() builds the page's TextItems on its first call and keeps them, and
 * textRows() and findText() return pointers into that store.
 */
#include "platform/report/Page.h"

#include <algorithm>
#include <stdexcept>

namespace yvo::report {

namespace {

// Bits of Record::flags for rects; a filled rect keeps its fill's QRgb in start, a field only
// texts use otherwise.
enum : quint8 { kFilled = 1, kOutlined = 2 };

} // namespace

DrawItem DrawItems::at(std::size_t index) const {
    const Record& r = m_records.at(index);
    const auto [a, b, c, d] = r.place;
    switch (r.kind) {
    case Kind::Rect:
        // The fill is rebuilt only when kFilled is set: an unfilled rect stores 0 in start, which
        // must not be read back as a transparent fill.
        return RectItem{QRectF(a, b, c, d),
                        r.flags & kFilled ? std::optional<QColor>(QColor::fromRgba(r.start)) : std::nullopt,
                        bool(r.flags & kOutlined)};
    case Kind::Line:
        return LineItem{QLineF(a, b, c, d)};
    case Kind::Text:
        break;
    }
    return TextRun{QRectF(a, b, c, d), r.start, r.length, r.style, r.width};
}

void DrawItems::push_back(const DrawItem& item) {
    Record r{};
    const auto place = [&r](double a, double b, double c, double d) {
        r.place[0] = a;
        r.place[1] = b;
        r.place[2] = c;
        r.place[3] = d;
    };
    if (const auto* rect = std::get_if<RectItem>(&item)) {
        r.kind = Kind::Rect;
        place(rect->rect.x(), rect->rect.y(), rect->rect.width(), rect->rect.height());
        r.start = rect->fill ? rect->fill->rgba() : 0;
        r.flags = quint8((rect->fill ? kFilled : 0) | (rect->outline ? kOutlined : 0));
    } else if (const auto* line = std::get_if<LineItem>(&item)) {
        r.kind = Kind::Line;
        place(line->line.x1(), line->line.y1(), line->line.x2(), line->line.y2());
    } else {
        const auto& text = std::get<TextRun>(item);
        // The record holds the style index as quint16, so a larger index would wrap; this throws
        // before anything is pushed.
        if (text.style > 0xFFFF)
            throw std::length_error("A page's text styles are limited to 65,536");
        r.kind = Kind::Text;
        place(text.rect.x(), text.rect.y(), text.rect.width(), text.rect.height());
        r.start = text.start;
        r.length = text.length;
        r.width = text.width;
        r.style = quint16(text.style);
    }
    m_records.push_back(r);
}

QStringList Page::lines(const TextRun& run) const {
    const QStringView text = QStringView(characters).mid(run.start, run.length);
    if (text.isEmpty())
        return {};
    // A single-line style keeps any '\n' in its text as part of its one line.
    if (!style(run).multiLine)
        return {text.toString()};
    QStringList lines;
    for (const QStringView line : text.tokenize(QLatin1Char('\n')))
        lines << line.toString();
    return lines;
}

TextItem Page::text(const TextRun& run) const {
    TextItem item;
    static_cast<TextStyle&>(item) = style(run);
    item.rect = run.rect;
    item.lines = lines(run);
    return item;
}

std::vector<const TextItem*> Page::texts() const {
    // The store is filled only while empty, so a page with no texts looks again on each call but
    // builds nothing.
    if (m_read.empty())
        for (const DrawItem item : items)
            if (const auto* run = std::get_if<TextRun>(&item))
                m_read.push_back(text(*run));
    std::vector<const TextItem*> found;
    found.reserve(m_read.size());
    for (const TextItem& text : m_read)
        found.push_back(&text);
    return found;
}

std::vector<std::vector<const TextItem*>> Page::textRows() const {
    std::vector<const TextItem*> items;
    for (const TextItem* text : texts())
        if (!text->text().isEmpty())
            items.push_back(text);
    // stable_sort keeps drawing order among texts with equal tops, and below among equal lefts
    // within a row.
    std::stable_sort(items.begin(), items.end(),
                     [](auto* a, auto* b) { return a->rect.top() < b->rect.top(); });
    std::vector<std::vector<const TextItem*>> rows;
    for (auto first = items.begin(); first != items.end();) {
        // A row holds at least its first text, whatever its place.
        const auto end = std::find_if(std::next(first), items.end(), [&](auto* item) {
            return !(item->rect.top() - (*first)->rect.top() < 2.0);
        });
        std::vector<const TextItem*>& row = rows.emplace_back(first, end);
        std::stable_sort(row.begin(), row.end(),
                         [](auto* a, auto* b) { return a->rect.left() < b->rect.left(); });
        first = end;
    }
    return rows;
}

const TextItem* Page::findText(QStringView wanted) const {
    for (const TextItem* text : texts())
        if (text->text() == wanted)
            return text;
    return nullptr;
}

QRectF Page::rowRect(const RowBand& band) const {
    QRectF covered;
    // The end is clamped to the page's items, so a band whose count runs past them covers only the
    // records that exist.
    const std::size_t end = std::min<std::size_t>(items.size(), std::size_t(band.firstItem) + band.itemCount);
    for (std::size_t i = band.firstItem; i < end; ++i) {
        const DrawItem item = items[i];
        QRectF rect;
        if (const auto* line = std::get_if<LineItem>(&item))
            rect = QRectF(line->line.p1(), line->line.p2())
                       .normalized()
                       .adjusted(0, 0, kLineWidthMm, kLineWidthMm);
        else if (const auto* box = std::get_if<RectItem>(&item))
            rect = box->rect;
        else
            rect = std::get<TextRun>(item).rect;
        // A null result means the band has no records.
        covered = covered.isNull() ? rect : covered.united(rect);
    }
    return covered;
}

} // namespace yvo::report
