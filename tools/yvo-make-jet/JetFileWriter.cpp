/*
 * Builds an Access (Jet 4) file page by page. The public JetFileWriter forwards to Impl, which
 * holds the open file, the next free page number and, for each table, its definition page and the
 * runs of its data pages. beginTable claims a definition page and works out where each column sits
 * in a row. addRow encodes a row and packs it into the current DataPage, writing the page out and
 * claiming a new page number whenever it is full. endTable flushes the last page and writes the
 * definition. finish must come after the last endTable: it writes the catalog as a table, then the
 * usage maps and the header page.
 */
#include "tools/yvo-make-jet/JetFileWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace yvo::jetmake {

namespace {

// Every page number maps to the file offset number * kPageSize in writePage, so the layout below
// assumes 4 KB pages throughout.
constexpr std::size_t kPageSize = 4096;
using Page = std::array<std::uint8_t, kPageSize>;

// Page types.
constexpr std::uint8_t kDefinitionPage = 0x00;
constexpr std::uint8_t kDataPage = 0x01;
constexpr std::uint8_t kTableDefinitionPage = 0x02;
constexpr std::uint8_t kUsageMapPage = 0x05;

// Fixed pages of the layout (see the header).
constexpr std::uint32_t kMapsPage = 1;
constexpr std::uint32_t kCatalogDefinitionPage = 2;
constexpr std::uint32_t kCatalogDataPage = 3;
constexpr std::uint32_t kFirstFreePage = 4;

// A data page: a 14-byte header, then the rows' offsets growing down the page while the rows grow up
// from its end. A row's number in a page pointer is one byte.
constexpr std::size_t kDataHeader = 14;
constexpr int kMaxRowsPerPage = 255;
// A row must fit beside the header and its own 2-byte offset entry: 4096 - 14 - 2 = 4080 bytes at
// most, checked at the end of encodeRow.
constexpr std::size_t kMaxRowSize = kPageSize - kDataHeader - 2;

// A usage map page covers this many pages with one bit each, after its 4-byte header.
constexpr std::uint32_t kPagesPerMapPage = (kPageSize - 4) * 8;

// Table definition: the block of table facts starts at 8, the columns at 63, 25 bytes each.
constexpr std::size_t kColumnsStart = 63;
// Column i's entry starts at 63 + 25 * i, and the column names follow right after the last entry.
constexpr std::size_t kColumnEntry = 25;

// Column flags.
constexpr std::uint8_t kFixedLength = 0x01;
constexpr std::uint8_t kCanBeNull = 0x02;
constexpr std::uint8_t kCompressedUnicode = 0x01;
constexpr std::uint16_t kGeneralSortOrder = 0x409;

// Table types and the catalog's flags for a system table.
constexpr std::uint8_t kUserTable = 0x4e;
constexpr std::uint8_t kSystemTable = 0x53;
// The bit pattern is sign-extended through int32_t, so it is negative but inside the Long range
// that whole() checks when the catalog row is encoded.
constexpr std::int64_t kSystemObjectFlags = std::int32_t(0x80000002u);
constexpr std::int64_t kTableObject = 1;

// Little-endian, low 16 bits only: put16(p, 0x0409) gives p[0] = 0x09 and p[1] = 0x04.
void put16(std::uint8_t* p, std::uint32_t value) {
    p[0] = std::uint8_t(value);
    p[1] = std::uint8_t(value >> 8);
}

void put32(std::uint8_t* p, std::uint32_t value) {
    put16(p, value & 0xffff);
    put16(p + 2, value >> 16);
}

void put64(std::uint8_t* p, std::uint64_t value) {
    put32(p, std::uint32_t(value));
    put32(p + 4, std::uint32_t(value >> 32));
}

// Same byte order as put16, but grows the vector instead of writing in place.
void append16(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    bytes.push_back(std::uint8_t(value));
    bytes.push_back(std::uint8_t(value >> 8));
}

// Text and Ole are the variable-length types; every other type gets a slot in the row's fixed
// area.
bool isFixed(ColumnType type) {
    return type != ColumnType::Text && type != ColumnType::Ole;
}

// Bytes a fixed-length value takes in a row; a Yes/No flag is kept in the row's null mask alone.
std::uint16_t fixedSize(ColumnType type) {
    // The default covers Currency, Double and DateTime, 8 bytes each; this is only asked of fixed
    // types.
    switch (type) {
    case ColumnType::YesNo:
        return 0;
    case ColumnType::Integer:
        return 2;
    case ColumnType::Long:
        return 4;
    default:
        return 8;
    }
}

// A text as Jet 4 stores it: "compressed" (FF FE, then one byte a character) when every character
// fits in one byte other than zero and that is shorter, else UCS-2 little-endian.
std::vector<std::uint8_t> storedText(const QString& text) {
    std::vector<std::uint8_t> bytes;
    // More than two characters, because only then is the compressed form shorter: "abc" takes 5
    // bytes compressed against 6 in UCS-2, while two characters take 4 either way. An empty text
    // yields no bytes.
    const bool compressible = text.size() > 2 && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
                                  return c.unicode() != 0 && c.unicode() < 0x100;
                              });
    if (compressible) {
        bytes.reserve(std::size_t(text.size()) + 2);
        bytes.push_back(0xff);
        bytes.push_back(0xfe);
        for (const QChar c : text)
            bytes.push_back(std::uint8_t(c.unicode()));
    } else {
        bytes.reserve(std::size_t(text.size()) * 2);
        for (const QChar c : text)
            append16(bytes, c.unicode());
    }
    return bytes;
}

// Where a column's value sits in a row.
struct Layout {
    Column column;
    std::uint16_t number = 0;      // its place among the columns, and its bit in the null mask
    std::uint16_t fixedOffset = 0; // fixed: after the column count
    std::uint16_t varIndex = 0;    // variable: its entry in the row's offset table
};

// Both ends inclusive: pages 5, 6 and 7 form the single run {5, 7}.
struct Run {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

struct TableRecord {
    QString name;
    // Also written as the owner in each of the table's data pages and as the table's Id in the
    // catalog.
    std::uint32_t definitionPage = 0;
    std::vector<Run> pages; // the data pages, as runs of consecutive pages
    std::vector<std::uint32_t> mapPages;
};

// Rows gathered into one data page.
class DataPage {
public:
    explicit DataPage(std::uint32_t owner) { reset(owner); }

    // The owner goes into bytes 4 to 7 of the page, and seal records an empty page's free space
    // and row count.
    void reset(std::uint32_t owner) {
        m_bytes.fill(0);
        m_bytes[0] = kDataPage;
        m_bytes[1] = 0x01;
        put32(&m_bytes[4], owner);
        m_rows = 0;
        m_top = kPageSize;
        seal();
    }
    bool empty() const { return m_rows == 0; }
    // The new row needs room for both itself and its 2-byte offset entry. On an empty page, a
    // 100-byte row needs 14 + 2 + 100 = 116 <= 4096.
    bool fits(std::size_t rowSize) const {
        return m_rows < kMaxRowsPerPage && kDataHeader + 2 * std::size_t(m_rows + 1) + rowSize <= m_top;
    }
    // Rows are stacked downward from the page's end, and entry i at 14 + 2i holds row i's start.
    // The caller must check fits first, because add does not.
    void add(const std::vector<std::uint8_t>& row) {
        m_top -= row.size();
        std::memcpy(&m_bytes[m_top], row.data(), row.size());
        put16(&m_bytes[kDataHeader + 2 * std::size_t(m_rows)], std::uint32_t(m_top));
        ++m_rows;
        seal();
    }
    const Page& bytes() const { return m_bytes; }

private:
    // Free space is the gap between the end of the offset table and the lowest row. After one
    // 100-byte row, top is 3996 and the free space is 3996 - 14 - 2 = 3980.
    void seal() {
        put16(&m_bytes[2], std::uint32_t(m_top - kDataHeader - 2 * std::size_t(m_rows)));
        put16(&m_bytes[12], std::uint32_t(m_rows));
    }

    Page m_bytes{};
    int m_rows = 0;
    std::size_t m_top = kPageSize;
};

} // namespace

struct JetFileWriter::Impl {
    // Closes the file when Impl is destroyed, including when a later step throws.
    struct Fd {
        int fd = -1;
        ~Fd() {
            if (fd >= 0)
                ::close(fd);
        }
    };

    std::filesystem::path path;
    Fd file;
    // Starts at 4 because pages 0 to 3 are fixed. It is also the number of pages in the file so
    // far.
    std::uint32_t pageCount = kFirstFreePage;
    // The catalog first, then the tables in the order written; the usage maps of table number t are
    // rows 2t and 2t+1 of page 1.
    std::vector<TableRecord> tables{{QStringLiteral("MSysObjects"), kCatalogDefinitionPage, {}, {}}};
    // The index in tables of the table being written; 0 is the catalog.
    std::size_t current = 0;
    // Set only by finish, so that the catalog's definition gets the system table type.
    bool systemTable = false;
    // When set, the next data page opened takes this number instead of a new one; finish uses it
    // to put the catalog's rows on page 3.
    std::optional<std::uint32_t> reservedDataPage;

    // The table being written.
    bool open = false;
    std::vector<Layout> layout;
    int varColumns = 0;
    std::uint16_t fixedBytes = 0;
    // The rows added to the current table; rows + 1 is the 1-based number of the row being
    // encoded, which the error messages use.
    std::int64_t rows = 0;
    DataPage page{0};
    // Claimed when the first row goes into an empty page, not when the page is reset.
    std::uint32_t pageNumber = 0;

    // Writes at the page's own offset, so pages may go out in any order. Short writes are
    // continued, EINTR is retried, and a write of zero bytes counts as a failure.
    void writePage(std::uint32_t number, const Page& bytes) {
        const off_t at = off_t(number) * off_t(kPageSize);
        std::size_t done = 0;
        while (done < kPageSize) {
            const ssize_t n = ::pwrite(file.fd, bytes.data() + done, kPageSize - done, at + off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
            done += std::size_t(n);
        }
    }

    // The check comes before the increment, so the last number handed out is 524287.
    std::uint32_t newPage() {
        // A Jet 4 file stops at 2 GB: 524,288 pages of 4 KB.
        if (pageCount >= (1u << 19))
            throw std::runtime_error(path.string() + " would outgrow the 2 GB an Access file may hold");
        return pageCount++;
    }

    // Returned rather than thrown, so that callers write throw badValue(...).
    std::invalid_argument badValue(const Layout& column, const std::string& why) const {
        return std::invalid_argument("table " + tables[current].name.toStdString() + ", column " +
                                     column.column.name.toStdString() + ", row " + std::to_string(rows + 1) +
                                     ": " + why);
    }

    // Accepts a finite double or a whole number (converted). NULL, a flag or a text is rejected.
    double number(const Layout& column, const Value& value) const {
        if (const auto* d = std::get_if<double>(&value)) {
            if (!std::isfinite(*d))
                throw badValue(column, "not a finite number");
            return *d;
        }
        if (const auto* i = std::get_if<std::int64_t>(&value))
            return double(*i);
        throw badValue(column, "needs a number");
    }

    // Only std::int64_t is accepted, so 3.0 as a double is refused. Both bounds are inclusive.
    std::int64_t whole(const Layout& column, const Value& value, std::int64_t low, std::int64_t high) const {
        const auto* i = std::get_if<std::int64_t>(&value);
        if (i == nullptr)
            throw badValue(column, "needs a whole number");
        if (*i < low || *i > high)
            throw badValue(column, "the number " + std::to_string(*i) + " does not fit");
        return *i;
    }

    // A row is laid out as the 2-byte column count, the fixed area, the variable data, the offset
    // block and the null mask. For a Long and a Text holding "abc": 6 bytes, then the text at
    // offset 6 (5 bytes, so 11), then the end 11, offset 6 and count 1 (17), then 1 mask byte,
    // making 18.
    std::vector<std::uint8_t> encodeRow(const std::vector<Value>& values) const {
        if (values.size() != layout.size())
            throw std::invalid_argument("table " + tables[current].name.toStdString() + ": a row of " +
                                        std::to_string(values.size()) + " values for " +
                                        std::to_string(layout.size()) + " columns");
        std::vector<std::uint8_t> row(2 + fixedBytes, 0);
        put16(row.data(), std::uint32_t(layout.size()));
        // One bit per column, rounded up to whole bytes: 5 columns take 1 byte, 9 columns take 2.
        std::vector<std::uint8_t> nullMask((layout.size() + 7) / 8, 0);
        std::vector<std::uint16_t> varOffsets;
        for (std::size_t i = 0; i < layout.size(); ++i) {
            const Layout& column = layout[i];
            const Value& value = values[i];
            const bool present = !std::holds_alternative<std::monostate>(value);
            std::uint8_t* fixed = row.data() + 2 + column.fixedOffset;
            // A set bit means a value is present; for a Yes/No column the bit is the value itself.
            bool set = present;
            switch (column.column.type) {
            case ColumnType::YesNo:
                if (!present)
                    throw badValue(column, "a Yes/No flag cannot be NULL");
                if (!std::holds_alternative<bool>(value))
                    throw badValue(column, "needs Yes or No");
                set = std::get<bool>(value);
                break;
            case ColumnType::Integer:
                if (present)
                    put16(fixed, std::uint32_t(whole(column, value, -32768, 32767)));
                break;
            case ColumnType::Long:
                if (present)
                    put32(fixed, std::uint32_t(whole(column, value, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max())));
                break;
            case ColumnType::Currency:
                if (present) {
                    // Currency is a 64-bit count of ten-thousandths.
                    const double scaled = std::round(number(column, value) * 10000.0);
                    if (std::fabs(scaled) >= 9.2e18)
                        throw badValue(column, "too large for Currency");
                    put64(fixed, std::uint64_t(std::int64_t(scaled)));
                }
                break;
            case ColumnType::Double:
            case ColumnType::DateTime:
                if (present) {
                    // A DateTime is stored as the raw bits of the serial date the caller gives.
                    const double d = number(column, value);
                    std::uint64_t bits = 0;
                    std::memcpy(&bits, &d, sizeof bits);
                    put64(fixed, bits);
                }
                break;
            case ColumnType::Text:
                // The offset is recorded even for NULL, so every variable column has an entry. A
                // NULL takes no bytes, so its start equals the next value's start.
                varOffsets.push_back(std::uint16_t(row.size()));
                if (present) {
                    const auto* text = std::get_if<QString>(&value);
                    if (text == nullptr)
                        throw badValue(column, "needs a text");
                    // The limit counts QChars, not stored bytes.
                    if (text->size() > column.column.textLength)
                        throw badValue(column, std::to_string(text->size()) + " characters, more than the " +
                                                   std::to_string(column.column.textLength) +
                                                   " the column holds");
                    const std::vector<std::uint8_t> stored = storedText(*text);
                    row.insert(row.end(), stored.begin(), stored.end());
                }
                break;
            case ColumnType::Ole:
                if (present)
                    throw badValue(column, "only NULL is written here");
                varOffsets.push_back(std::uint16_t(row.size()));
                break;
            }
            if (set)
                nullMask[column.number / 8] |= std::uint8_t(1u << (column.number % 8));
        }
        if (varColumns > 0) {
            // The end of the variable data, the variable columns' offsets last to first, their count.
            append16(row, std::uint32_t(row.size()));
            for (auto offset = varOffsets.rbegin(); offset != varOffsets.rend(); ++offset)
                append16(row, *offset);
            append16(row, std::uint32_t(varColumns));
        }
        row.insert(row.end(), nullMask.begin(), nullMask.end());
        // Only the finished row's size is known, so the page limit is checked here, after
        // encoding.
        if (row.size() > kMaxRowSize)
            throw std::invalid_argument("table " + tables[current].name.toStdString() + ", row " +
                                        std::to_string(rows + 1) + ": " + std::to_string(row.size()) +
                                        " bytes, more than a page holds");
        return row;
    }

    // Does nothing for an empty page, so a table without rows has no data pages. Consecutive page
    // numbers extend the last run, and the page is reset for the same owner.
    void flushPage() {
        if (page.empty())
            return;
        writePage(pageNumber, page.bytes());
        auto& runs = tables[current].pages;
        if (!runs.empty() && runs.back().last + 1 == pageNumber)
            runs.back().last = pageNumber;
        else
            runs.push_back({pageNumber, pageNumber});
        page.reset(tables[current].definitionPage);
    }

    // encodeRow runs first, so a bad value throws before the page or the row count changes.
    void addRow(const std::vector<Value>& values) {
        const std::vector<std::uint8_t> row = encodeRow(values);
        if (!page.fits(row.size()))
            flushPage();
        // A page number is taken only when a row opens an empty page. Since nothing else claims
        // pages between rows, a table's data pages come out consecutive. The reserved number is
        // used once.
        if (page.empty()) {
            if (reservedDataPage) {
                pageNumber = *reservedDataPage;
                reservedDataPage.reset();
            } else {
                pageNumber = newPage();
            }
        }
        page.add(row);
        ++rows;
    }

    // Trace for Long, Text, YesNo, Currency: the fixed offsets are 0, 4 (YesNo adds 0 bytes) and
    // 4, with fixedBytes ending at 12. The Text column gets varIndex 0.
    void beginTable(const QString& name, std::vector<Column> columns, std::uint32_t definitionPage) {
        if (open)
            throw std::logic_error("a table is being written already");
        if (columns.empty() || columns.size() > 255)
            throw std::invalid_argument("table " + name.toStdString() + " needs 1 to 255 columns");
        layout.clear();
        varColumns = 0;
        fixedBytes = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            Layout column{columns[i], std::uint16_t(i), 0, 0};
            if (column.column.type == ColumnType::Text &&
                (column.column.textLength < 1 || column.column.textLength > 255))
                throw std::invalid_argument("text column " + column.column.name.toStdString() +
                                            " needs a length of 1 to 255 characters");
            if (isFixed(column.column.type)) {
                column.fixedOffset = fixedBytes;
                fixedBytes = std::uint16_t(fixedBytes + fixedSize(column.column.type));
            } else {
                column.varIndex = std::uint16_t(varColumns++);
            }
            layout.push_back(std::move(column));
        }
        // The catalog reuses record 0, which exists from the start; every other table is appended.
        if (definitionPage == kCatalogDefinitionPage) {
            current = 0;
        } else {
            tables.push_back({name, definitionPage, {}, {}});
            current = tables.size() - 1;
        }
        rows = 0;
        page.reset(definitionPage);
        open = true;
    }

    // The table definition page of table number t.
    Page definition(std::size_t t) const {
        Page bytes{};
        bytes[0] = kTableDefinitionPage;
        bytes[1] = 0x01;
        put32(&bytes[16], std::uint32_t(rows));
        bytes[40] = systemTable ? kSystemTable : kUserTable;
        put16(&bytes[41], std::uint32_t(layout.size()));
        put16(&bytes[43], std::uint32_t(varColumns));
        put16(&bytes[45], std::uint32_t(layout.size()));
        // A row pointer: page 1 in the upper bits and the row number in the low byte. Table 2
        // points to 0x104 and 0x105.
        put32(&bytes[55], kMapsPage << 8 | std::uint32_t(2 * t));
        put32(&bytes[59], kMapsPage << 8 | std::uint32_t(2 * t + 1));
        std::size_t at = kColumnsStart;
        for (const Layout& column : layout) {
            std::uint8_t* entry = &bytes[at];
            const ColumnType type = column.column.type;
            entry[0] = std::uint8_t(type);
            put16(entry + 5, column.number);
            put16(entry + 7, column.varIndex);
            put16(entry + 9, column.number);
            if (type == ColumnType::Text) {
                put16(entry + 11, kGeneralSortOrder);
                entry[16] = kCompressedUnicode;
                // The length is stored in bytes, two per character: 50 characters give 100.
                put16(entry + 23, std::uint32_t(column.column.textLength * 2));
            } else if (isFixed(type)) {
                put16(entry + 21, column.fixedOffset);
                put16(entry + 23, fixedSize(type));
            }
            // Every column is marked nullable, and fixed ones are also marked fixed-length.
            entry[15] = isFixed(type) ? kFixedLength | kCanBeNull : kCanBeNull;
            at += kColumnEntry;
        }
        for (const Layout& column : layout) {
            const QString& name = column.column.name;
            // The names are checked one by one against the page end, since each takes 2 + 2 *
            // length bytes.
            if (at + 2 + 2 * std::size_t(name.size()) > kPageSize)
                throw std::invalid_argument("the definition of " + tables[current].name.toStdString() +
                                            " does not fit in one page");
            put16(&bytes[at], std::uint32_t(name.size() * 2));
            at += 2;
            for (const QChar c : name) {
                put16(&bytes[at], c.unicode());
                at += 2;
            }
        }
        // Free space in bytes 2 and 3, and the length of the definition from offset 8 in bytes 8
        // to 11.
        put16(&bytes[2], std::uint32_t(kPageSize - at));
        put32(&bytes[8], std::uint32_t(at - 8));
        return bytes;
    }

    void endTable() {
        if (!open)
            throw std::logic_error("no table is being written");
        // The definition stores the row count in 32 bits, hence the check.
        if (rows > std::numeric_limits<std::int32_t>::max())
            throw std::runtime_error("table " + tables[current].name.toStdString() + " has too many rows");
        flushPage();
        writePage(tables[current].definitionPage, definition(current));
        open = false;
    }

    // The usage map pages of every table, and their pointers: one 4-byte page number for each span
    // of kPagesPerMapPage pages of the file, 0 where the table has no page.
    std::vector<std::uint8_t> usageMap(TableRecord& table) {
        // The row starts with a type byte. Each page sets one bit in the map of its span: with
        // 32736 pages per map, page 40000 is span 1, bit 7264, byte 4 + 908, bit 0. Runs are in
        // ascending order, so the spans never decrease and one map per span is enough.
        std::vector<std::uint8_t> row{0x01};
        std::vector<std::pair<std::uint32_t, Page>> maps;
        for (const Run& run : table.pages) {
            for (std::uint32_t p = run.first; p <= run.last; ++p) {
                const std::uint32_t span = p / kPagesPerMapPage;
                if (maps.empty() || maps.back().first != span) {
                    Page map{};
                    map[0] = kUsageMapPage;
                    map[1] = 0x01;
                    maps.emplace_back(span, map);
                }
                const std::uint32_t bit = p % kPagesPerMapPage;
                maps.back().second[4 + bit / 8] |= std::uint8_t(1u << (bit % 8));
            }
        }
        for (auto& [span, map] : maps) {
            // Map pages are claimed only now, so they come last in the file. Spans without pages
            // keep a 0 pointer, and a table with no data pages gets the 1-byte row {0x01}.
            const std::uint32_t number = newPage();
            writePage(number, map);
            if (row.size() < 1 + 4 * (span + 1))
                row.resize(1 + 4 * (span + 1), 0);
            put32(&row[1 + 4 * span], number);
        }
        return row;
    }

    void finish() {
        if (open)
            throw std::logic_error("a table is still being written");
        // The catalog: one row for itself and one for each table.
        systemTable = true;
        // The catalog's rows go on page 3 and its definition on page 2, the pages left free at the
        // start.
        reservedDataPage = kCatalogDataPage;
        beginTable(QStringLiteral("MSysObjects"),
                   {{QStringLiteral("Id"), ColumnType::Long, 0},
                    {QStringLiteral("Name"), ColumnType::Text, 128},
                    {QStringLiteral("Type"), ColumnType::Integer, 0},
                    {QStringLiteral("Flags"), ColumnType::Long, 0},
                    {QStringLiteral("LvProp"), ColumnType::Ole, 0}},
                   kCatalogDefinitionPage);
        // The catalog lists itself first, then every table in the order written, with Type 1 and a
        // NULL LvProp.
        addRow({std::int64_t(kCatalogDefinitionPage), QStringLiteral("MSysObjects"), kTableObject,
                kSystemObjectFlags, std::monostate()});
        for (std::size_t t = 1; t < tables.size(); ++t)
            addRow({std::int64_t(tables[t].definitionPage), tables[t].name, kTableObject, std::int64_t(0),
                    std::monostate()});
        endTable();

        // Each table's map of the pages it owns, and an empty map of pages with free space.
        DataPage maps(0);
        for (TableRecord& table : tables) {
            maps.add(usageMap(table));
            std::vector<std::uint8_t> none(64, 0);
            maps.add(none);
        }
        writePage(kMapsPage, maps.bytes());

        // The header is written last, so an unfinished file has no valid page 0.
        Page header{};
        header[0] = kDefinitionPage;
        header[1] = 0x01;
        std::memcpy(&header[4], "Standard Jet DB", 15);
        header[0x14] = 0x01; // Jet 4
        // The database key, stored masked: this value means none (the file is not encrypted).
        put32(&header[0x3e], 0x4ebc8afb);
        writePage(0, header);
    }
};

JetFileWriter::JetFileWriter(const std::filesystem::path& path) : m_impl(std::make_unique<Impl>()) {
    m_impl->path = path;
    // O_TRUNC empties an existing file, and the 0666 mode is reduced by the process umask.
    m_impl->file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_impl->file.fd < 0)
        throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
}

JetFileWriter::~JetFileWriter() = default;

void JetFileWriter::beginTable(const QString& name, std::vector<Column> columns) {
    // The definition page is claimed before any of the table's data pages, although its content is
    // written only at endTable.
    m_impl->beginTable(name, std::move(columns), m_impl->newPage());
}

void JetFileWriter::addRow(const std::vector<Value>& values) {
    // The guard is here because Impl::addRow does not check open itself.
    if (!m_impl->open)
        throw std::logic_error("no table is being written");
    m_impl->addRow(values);
}

void JetFileWriter::endTable() {
    m_impl->endTable();
}

void JetFileWriter::finish() {
    m_impl->finish();
}

} // namespace yvo::jetmake
