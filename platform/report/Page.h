#pragma once
// Laid-out pages: plain draw records in millimetres from the paper's top-left corner. The same
// records feed the preview, the printer and PDF, so what is seen is what is printed.
// A page holds hundreds of records and a long run tens of thousands of pages, so a text record is
// small: its characters are a slice of the page's one string, and its look is an index into a
// table of styles that the pages of a run share.

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <iterator>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace yvo::report {

// How a text is drawn: each line aligned within its rect from the top down, clipped to the rect
// unless the element was sized to its text.
struct TextStyle {
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    double lineHeight = 0; // mm
    double ascent = 0;     // mm, from a line's top to its baseline
    std::optional<QColor> background;
    bool clip = true;
    bool multiLine = false; // lines are separated by '\n'; otherwise the text is one line

    bool operator==(const TextStyle& other) const = default;
};

// A text as a page stores it: characters [start, start + length) of Page::characters, drawn in
// style Page::styles->at(style). width is its widest line's width as the layout measured it, in
// mm: exact for a text aligned right or centred, which painting aligns by it; for a left-aligned
// text at least its widest line, and no more than its rect when surely fitting it.
struct TextRun {
    QRectF rect;
    quint32 start = 0;
    quint32 length = 0;
    quint32 style = 0;
    float width = 0;
};

// The width of the page's lines and outlines: a screen pixel at 96 dpi, as the layout is drawn.
constexpr double kLineWidthMm = 25.4 / 96;

// A solid black line, kLineWidthMm wide.
struct LineItem {
    QLineF line;
};

struct RectItem {
    QRectF rect;
    std::optional<QColor> fill;
    bool outline = true; // a solid black outline, kLineWidthMm wide
};

using DrawItem = std::variant<RectItem, LineItem, TextRun>;

// Where a group header was placed: the group's key as the data gave it, its nesting level (0 for the
// outermost group) and the top of the header band, in mm from the paper's top edge.
struct GroupStart {
    QString key;
    int level = 0;
    double top = 0;
};
using TextStyles = std::vector<TextStyle>;

// Where the detail band of a data row was placed: the row's number in the run (0 for the first row)
// and the band's draw records, items [firstItem, firstItem + itemCount) of the page. A preview links
// the place to what the row explains (RowLinks.h); the page itself draws nothing of it.
struct RowBand {
    quint32 row = 0;
    quint32 firstItem = 0;
    quint32 itemCount = 0;

    bool operator==(const RowBand& other) const = default;
};

// A page's draw records as it holds them, 48 bytes each rather than a variant's 64, read back as
// DrawItem values: a long preview holds a hundred thousand records per thousand rows.
class DrawItems {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = DrawItem;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = DrawItem;

        const_iterator() = default;
        DrawItem operator*() const { return m_items->at(m_index); }
        const_iterator& operator++() {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        friend class DrawItems;
        const_iterator(const DrawItems* items, std::size_t index) : m_items(items), m_index(index) {}
        const DrawItems* m_items = nullptr;
        std::size_t m_index = 0;
    };

    std::size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    DrawItem at(std::size_t index) const;
    DrawItem operator[](std::size_t index) const { return at(index); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_records.size()}; }

    // Throws std::length_error for a text style beyond the 65,536th.
    void push_back(const DrawItem& item);
    void reserve(std::size_t count) { m_records.reserve(count); }
    // What the records take in memory.
    std::size_t bytes() const { return m_records.capacity() * sizeof(Record); }

private:
    enum class Kind : quint8 { Rect, Line, Text };
    struct Record {
        double place[4]; // mm: a rect's left, top, width and height, or a line's two ends
        quint32 start;   // texts; a rect's fill as QRgb
        quint32 length;  // texts
        float width;     // texts
        quint16 style;   // texts
        Kind kind;
        quint8 flags; // rects: filled, outlined
    };
    static_assert(sizeof(Record) == 48);
    std::vector<Record> m_records;
};

// A text read back whole, with its style and its lines.
struct TextItem : TextStyle {
    QRectF rect;
    QStringList lines;

    QString text() const { return lines.join(QLatin1Char(' ')); }
};

struct Page {
    QSizeF paper; // mm
    DrawItems items;
    QString characters;                       // every text run's characters, one after the other
    std::shared_ptr<const TextStyles> styles; // never changed once a page refers to it
    std::vector<GroupStart> groupStarts;      // the group headers on this page, top down
    std::vector<RowBand> rowBands;            // the detail rows on this page, top down

    const TextStyle& style(const TextRun& run) const { return styles->at(run.style); }
    // The lines of a run: none for an empty text.
    QStringList lines(const TextRun& run) const;
    TextItem text(const TextRun& run) const;

    // Text items in drawing order (tests and tools read pages through these). They are made once,
    // on the first read, and kept with the page.
    std::vector<const TextItem*> texts() const;
    // The non-empty texts as a reader reads them: rows from the top (texts whose tops lie within
    // 2 mm share a row), each row from left to right.
    std::vector<std::vector<const TextItem*>> textRows() const;
    const TextItem* findText(QStringView text) const;
    // The rect a row's band covers: the union of its records' rects (a line's as a thin rect).
    QRectF rowRect(const RowBand& band) const;

private:
    mutable std::vector<TextItem> m_read;
};

} // namespace yvo::report
