/*
 * Writes report tables as an OpenDocument spreadsheet, a zip archive streamed front to back into
 * any device. writeOds builds a SheetLayout and a sheet name per table, then drives ZipWriter in a
 * fixed order: the stored "mimetype" entry first, then the manifest, meta.xml and styles.xml each
 * deflated in one write, then content.xml streamed through ContentWriter, and finish() for the
 * central directory. content.xml holds every style as an automatic style, then one table per
 * sheet, with rows from the layout and cells from writeCell, then one filter range per sheet.
 * ZipWriter tracks its byte offset itself, so it never needs to seek.
 */
#include "platform/export/Ods.h"

#include "platform/io/OutputTarget.h"
#include "platform/export/Sheet.h"
#include "platform/export/Table.h"
#include "platform/export/Xlsx.h"
#include "platform/io/OutputTarget.h"

#include <QDateTime>
#include <QIODevice>
#include <array>
#include <limits>
#include <stdexcept>
#include <zlib.h>

namespace yvo::exporting {

namespace {

// A zip archive written front to back into a device that need not be seekable: an entry's sizes and
// checksum follow its data in a data descriptor, except for a stored entry given whole.
class ZipWriter {
public:
    // Only stores the device, which must outlive the writer; nothing is written until the first
    // entry.
    explicit ZipWriter(QIODevice& device) : m_device(device) {}
    // An exception between begin() and end() leaves a deflate stream open; this frees zlib's state
    // in that case.
    ~ZipWriter() {
        if (m_deflating)
            deflateEnd(&m_stream);
    }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // An entry stored as it is, without a data descriptor (as ODF wants its "mimetype").
    void addStored(const QByteArray& name, const QByteArray& data) {
        // Flags 0 put the CRC and both sizes in the local header itself, method 0 means stored,
        // and the offset is where this entry's local header starts, which the central directory
        // needs later.
        Entry entry{name,
                    0,
                    0,
                    quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()))),
                    quint64(data.size()),
                    quint64(data.size()),
                    m_offset};
        localHeader(entry);
        put(data);
        m_entries.push_back(entry);
    }

    // A deflated entry whose data comes through write() until end().
    void begin(const QByteArray& name) {
        // The offset is taken before the header is written. The CRC starts from zlib's initial
        // value and the sizes from 0. The data-descriptor flag makes the header carry zeros, and
        // the real values follow the data.
        m_current = Entry{name, kDataDescriptor, Z_DEFLATED, quint32(crc32(0, nullptr, 0)), 0, 0, m_offset};
        localHeader(m_current);
        m_stream = {};
        // Negative window bits ask zlib for raw deflate without its own header and trailer, which
        // is the form zip entries hold.
        if (deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
            Z_OK)
            throw std::runtime_error("cannot start compressing");
        m_deflating = true;
    }

    // The CRC and the uncompressed size run over the input as it arrives. The compressed size is
    // not counted here; end() derives it from the offset.
    void write(const QByteArray& data) {
        m_current.crc = quint32(
            crc32(m_current.crc, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        m_current.size += quint64(data.size());
        deflateInto(data, Z_NO_FLUSH);
    }

    void end() {
        // Z_FINISH drains what deflate still holds before the stream is ended.
        deflateInto({}, Z_FINISH);
        deflateEnd(&m_stream);
        m_deflating = false;
        // Everything put since the entry began is its 30-byte local header, its name (with no
        // extra field) and the compressed data. For example, "meta.xml" begun at offset 100 with
        // m_offset now 1138 gives 1138 - 100 - 30 - 8 = 1000 compressed bytes.
        m_current.compressed = m_offset - m_current.offset - 30 - quint64(m_current.name.size());
        // The data descriptor is its signature, then the CRC, then the compressed size and the
        // uncompressed size, 16 bytes in all.
        QByteArray descriptor;
        append32(descriptor, 0x08074b50);
        append32(descriptor, m_current.crc);
        append32(descriptor, checked(m_current.compressed));
        append32(descriptor, checked(m_current.size));
        put(descriptor);
        m_entries.push_back(m_current);
    }

    // The central directory, which ends the archive.
    void finish() {
        // The end record needs both the directory's start and its length, so the start is taken
        // before the directory is put.
        const quint64 start = m_offset;
        QByteArray directory;
        for (const Entry& entry : m_entries) {
            append32(directory, 0x02014b50);
            append16(directory, 20); // made by: version 2.0
            common(directory, entry);
            append16(directory, 0); // comment length
            append16(directory, 0); // disk
            append16(directory, 0); // internal attributes
            append32(directory, 0); // external attributes
            // The offset recorded when the entry began lets a reader jump straight to its local
            // header.
            append32(directory, checked(entry.offset));
            directory += entry.name;
        }
        put(directory);
        QByteArray end;
        // The end-of-central-directory record: the two zeros are disk numbers, and the entry count
        // appears once for this disk and once in total.
        append32(end, 0x06054b50);
        append16(end, 0);
        append16(end, 0);
        append16(end, quint16(m_entries.size()));
        append16(end, quint16(m_entries.size()));
        append32(end, checked(m_offset - start));
        append32(end, checked(start));
        append16(end, 0);
        put(end);
    }

private:
    // General-purpose bit 3: sizes and CRC follow the data in a descriptor.
    static constexpr quint16 kDataDescriptor = 0x0008;

    // Sizes and offsets stay 64-bit here; checked() narrows them only when they are written.
    struct Entry {
        QByteArray name;
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint64 compressed = 0;
        quint64 size = 0;
        quint64 offset = 0;
    };

    // Zip fields are little-endian, so the low byte goes first.
    static void append16(QByteArray& out, quint16 value) {
        out.append(char(value & 0xff)).append(char(value >> 8));
    }
    static void append32(QByteArray& out, quint32 value) {
        append16(out, quint16(value & 0xffff));
        append16(out, quint16(value >> 16));
    }
    // Sizes and offsets have 32 bits in this zip format.
    static quint32 checked(quint64 value) {
        // Throwing keeps a wrapped size or offset out of the archive; 4 GiB minus one byte still
        // fits.
        if (value > std::numeric_limits<quint32>::max())
            throw std::runtime_error("the spreadsheet would be larger than 4 GiB");
        return quint32(value);
    }

    // The fields a local header and a central directory entry share, from "version needed" to the
    // extra field's length. 1 January 1980, the earliest time the format has: the time is in meta.xml.
    static void common(QByteArray& out, const Entry& entry) {
        // "Version needed" 2.0, the level that covers deflate.
        append16(out, 20);
        append16(out, entry.flags);
        append16(out, entry.method);
        append16(out, 0);                       // time
        // A DOS date packs (year - 1980) << 9 | month << 5 | day, so year 0, month 1 and day 1
        // give 33; a time of 0 is midnight.
        append16(out, (0 << 9) | (1 << 5) | 1); // date
        append32(out, entry.crc);
        append32(out, checked(entry.compressed));
        append32(out, checked(entry.size));
        append16(out, quint16(entry.name.size()));
        append16(out, 0); // extra field length
    }

    // The local header goes out before any data, so a deflated entry has only zeros for its sizes
    // at this point.
    void localHeader(const Entry& entry) {
        QByteArray header;
        append32(header, 0x04034b50);
        // A copy, so that zeroing the CRC for the header leaves the entry's running CRC intact.
        Entry shown = entry;
        if (entry.flags & kDataDescriptor)
            shown.crc = 0; // in the data descriptor instead
        common(header, shown);
        header += entry.name;
        put(header);
    }

    // The whole input is handed to zlib at once. Each pass drains up to 64 KiB of output into the
    // device and loops while deflate may still have output waiting.
    void deflateInto(const QByteArray& data, int flush) {
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        m_stream.avail_in = uInt(data.size());
        for (;;) {
            m_stream.next_out = m_buffer.data();
            m_stream.avail_out = uInt(m_buffer.size());
            const int result = deflate(&m_stream, flush);
            if (result == Z_STREAM_ERROR)
                throw std::runtime_error("cannot compress");
            // fromRawData wraps the buffer without copying; put() writes it at once, before the
            // next pass reuses the buffer.
            put(QByteArray::fromRawData(reinterpret_cast<const char*>(m_buffer.data()),
                                        qsizetype(m_buffer.size() - m_stream.avail_out)));
            // Done when the input is taken and the output not cut short, or, finishing, at the end.
            if (flush == Z_FINISH ? result == Z_STREAM_END : m_stream.avail_out != 0)
                return;
        }
    }

    // Every byte goes through here, so m_offset always equals the bytes written; entry offsets and
    // compressed sizes rest on that. Empty output, common when deflate is only buffering, is
    // skipped.
    void put(const QByteArray& bytes) {
        if (bytes.isEmpty())
            return;
        if (m_device.write(bytes) != bytes.size())
            throw std::runtime_error(m_device.errorString().toStdString());
        m_offset += quint64(bytes.size());
    }

    // Only one deflated entry is in progress at a time: a stored entry or a second begin() between
    // begin() and end() would land inside its data.
    QIODevice& m_device;
    quint64 m_offset = 0;
    std::vector<Entry> m_entries;
    Entry m_current;
    z_stream m_stream{};
    bool m_deflating = false;
    // Output window for deflate, kept in the writer rather than on the stack.
    std::array<Bytef, 1 << 16> m_buffer{};
};

// A text as XML character data or an attribute value. Characters XML cannot hold (most control
// characters, unpaired surrogates) become U+FFFD, so nothing vanishes unseen.
QString escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    // A surrogate pair is copied whole and skipped past as one character. A lone surrogate,
    // U+FFFE, U+FFFF and control characters other than tab, LF and CR become U+FFFD.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (c.isSurrogate() || c.unicode() == 0xfffe || c.unicode() == 0xffff ||
                   (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')) {
            out += QChar(QChar::ReplacementCharacter);
        } else if (c == u'&') {
            out += QStringLiteral("&amp;");
        } else if (c == u'<') {
            out += QStringLiteral("&lt;");
        } else if (c == u'>') {
            out += QStringLiteral("&gt;");
        } else if (c == u'"') {
            out += QStringLiteral("&quot;");
        } else if (c == u'\t' || c == u'\n' || c == u'\r') {
            // Tab, LF and CR go out as character references, for example a tab as "&#9;", because
            // XML turns these characters into spaces in an attribute value.
            out += QStringLiteral("&#%1;").arg(c.unicode());
        } else {
            out += c;
        }
    }
    return out;
}

// A cell's text as paragraphs. A reader folds runs of blanks into one, so a blank after a blank (or at
// either end) is written as <text:s/>; each line is a paragraph of its own, as LibreOffice writes a
// cell of several lines; a tab stays a character (LibreOffice drops a <text:tab/> in a cell).
QString paragraph(const QString& text) {
    // Builds the cell's paragraphs. For example, "a  b" yields "<text:p>a <text:s/>b</text:p>":
    // the first blank stays in the run, and the second, which follows a blank, becomes <text:s/>.
    // An empty text yields one empty paragraph.
    QString out = QStringLiteral("<text:p>");
    QString run;
    const auto flush = [&] {
        out += escaped(run);
        run.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Position 0 is a leading blank and i + 1 == size a trailing one; both are written as
        // <text:s/> as well.
        if (c == u' ' && (i == 0 || text[i - 1] == u' ' || i + 1 == text.size())) {
            flush();
            out += QStringLiteral("<text:s/>");
        } else if (c == u'\n' || c == u'\r') {
            // CR LF counts as one line break, so "x\r\ny" gives two paragraphs, not three.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            flush();
            out += QStringLiteral("</text:p><text:p>");
        } else {
            run += c;
        }
    }
    flush();
    return out + QStringLiteral("</text:p>");
}

// The three number formats of the report's masks (numberFormat() in Xlsx.h), as data styles N0-N2.
struct NumberStyle {
    const char* format;
    int decimals;
    bool grouping;
};
// A style's index is its name: N0, N1 and N2. numberStyle() and sharedStyles() both rely on this
// order.
constexpr NumberStyle kNumberStyles[] = {{"#,##0", 0, true}, {"0.00", 2, false}, {"#,##0.00", 2, true}};

// Maps the column's mask through numberFormat() to an index into kNumberStyles. A format outside
// the three throws std::invalid_argument, which stops the whole export.
std::size_t numberStyle(const Column& column) {
    const QString format = numberFormat(column.mask);
    for (std::size_t index = 0; index < std::size(kNumberStyles); ++index)
        if (format == QLatin1String(kNumberStyles[index].format))
            return index;
    throw std::invalid_argument("no number style for " + format.toStdString());
}

// Shared by the root elements of meta.xml, styles.xml and content.xml, each also marked as ODF
// 1.2.
constexpr const char* kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\""
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\""
    " office:version=\"1.2\"";

// Lists the package root with the spreadsheet media type and the three XML entries; writeOds
// writes exactly those.
QByteArray manifest() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
        " manifest:version=\"1.2\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\""
        " manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>");
}

// The title, who made the file and when, as the XLSX and PDF files say.
QByteArray meta(const QString& title) {
    // The creation time is used both as the creation date and as the last-changed date (%3). The
    // user name is escaped, since it comes from the system.
    const QString made = QDateTime::currentDateTime().toString(Qt::ISODate);
    const QString author = escaped(io::userName());
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta") +
            QLatin1String(kNamespaces) +
            QStringLiteral("><office:meta><meta:generator>Corvessa Report Generator</meta:generator>"
                           "<dc:title>%1</dc:title><meta:initial-creator>%2</meta:initial-creator>"
                           "<dc:creator>%2</dc:creator><meta:creation-date>%3</meta:creation-date>"
                           "<dc:date>%3</dc:date></office:meta></office:document-meta>")
                .arg(escaped(title), author, made))
        .toUtf8();
}

// An empty styles root: every style the content uses is an automatic style in content.xml.
QByteArray styles() {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles") +
            QLatin1String(kNamespaces) + QStringLiteral("/>"))
        .toUtf8();
}

// Bold in every script's font, so an Arabic or CJK label is bold too.
constexpr const char* kBold =
    "fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\"";

// The data styles and cell styles every sheet shares.
QString sharedStyles() {
    // For index 1 ("0.00", 2 decimals, no grouping) this emits data style N1 with two decimal
    // places, cell style ceN1 and bold ceN1b. writeCell chooses between them with the "b" suffix.
    QString out;
    for (std::size_t index = 0; index < std::size(kNumberStyles); ++index) {
        const NumberStyle& style = kNumberStyles[index];
        out += QStringLiteral(
                   "<number:number-style style:name=\"N%1\"><number:number number:decimal-places=\"%2\""
                   " number:min-decimal-places=\"%2\" number:min-integer-digits=\"1\"%3/>"
                   "</number:number-style>")
                   .arg(index)
                   .arg(style.decimals)
                   .arg(style.grouping ? QStringLiteral(" number:grouping=\"true\"") : QString());
        out += QStringLiteral("<style:style style:name=\"ceN%1\" style:family=\"table-cell\" "
                              "style:data-style-name=\"N%1\"/>"
                              "<style:style style:name=\"ceN%1b\" style:family=\"table-cell\" "
                              "style:data-style-name=\"N%1\"><style:text-properties %2/></style:style>")
                   .arg(index)
                   .arg(QLatin1String(kBold));
    }
    // A date in the reader's short date format; a date with a time as yyyy-mm-dd hh:mm:ss everywhere.
    out += QStringLiteral(
        "<number:date-style style:name=\"ND\" number:automatic-order=\"true\">"
        "<number:day number:style=\"long\" number:calendar=\"gregorian\"/><number:text>/</number:text>"
        "<number:month number:style=\"long\" number:calendar=\"gregorian\"/><number:text>/</number:text>"
        "<number:year number:style=\"long\" number:calendar=\"gregorian\"/>"
        "</number:date-style>"
        "<number:date-style style:name=\"NDT\"><number:year "
        "number:style=\"long\"/><number:text>-</number:text>"
        "<number:month number:style=\"long\"/><number:text>-</number:text><number:day number:style=\"long\"/>"
        "<number:text> </number:text><number:hours number:style=\"long\"/><number:text>:</number:text>"
        "<number:minutes number:style=\"long\"/><number:text>:</number:text>"
        "<number:seconds number:style=\"long\"/></number:date-style>"
        "<style:style style:name=\"ceD\" style:family=\"table-cell\" style:data-style-name=\"ND\"/>"
        "<style:style style:name=\"ceDT\" style:family=\"table-cell\" style:data-style-name=\"NDT\"/>");
    // ceB is bold text and ceT is the title style, bold and 14 pt. writeCell gives a title ceT
    // even when it is also bold.
    out += QStringLiteral(
               "<style:style style:name=\"ceB\" style:family=\"table-cell\"><style:text-properties %1/>"
               "</style:style>"
               "<style:style style:name=\"ceT\" style:family=\"table-cell\"><style:text-properties %1 "
               "fo:font-size=\"14pt\" style:font-size-asian=\"14pt\" style:font-size-complex=\"14pt\"/>"
               "</style:style>")
               .arg(QLatin1String(kBold));
    return out;
}

// A column width in characters as the XLSX gives it (about 7 pixels each and 5 of padding at 96 dpi),
// in inches.
QString columnWidth(double characters) {
    // For example, 10 characters give (70 + 5) / 96 = 0.78125, written as "0.7813in".
    return QString::number((characters * 7 + 5) / 96, 'f', 4) + QStringLiteral("in");
}

QString number(double value) {
    // The shortest text that reads back as the same double, always with "." and no grouping, as
    // office:value requires; 0.1 gives "0.1".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A sheet name quoted for a range address: 'It''s'.
QString quotedSheet(const QString& name) {
    // Copied because replace() changes the string; for example, It's becomes 'It''s'.
    QString text = name;
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Gathers content.xml as UTF-8 and hands it to the zip in blocks of at least 256 KiB (1 << 18
// bytes), so deflate is not called per cell. flush() must run before zip.end(), or the tail is
// lost.
class ContentWriter {
public:
    explicit ContentWriter(ZipWriter& zip) : m_zip(zip) {}

    void add(const QString& text) {
        m_pending += text.toUtf8();
        if (m_pending.size() >= (1 << 18))
            flush();
    }
    void flush() {
        m_zip.write(m_pending);
        m_pending.clear();
    }

private:
    ZipWriter& m_zip;
    QByteArray m_pending;
};

void writeCell(ContentWriter& out, const SheetLayout& layout, const SheetCell& cell, std::size_t row,
               std::size_t column) {
    const Column* shownColumn = layout.column(column);
    // Called only for amount, group-sum and total cells, which take their number style from the
    // mask of the column shown at this position.
    const auto amountStyle = [&] {
        return QStringLiteral("ceN%1%2")
            .arg(numberStyle(*shownColumn))
            .arg(cell.bold ? QStringLiteral("b") : QString());
    };
    switch (cell.kind) {
    case SheetCell::Kind::Empty:
        out.add(QStringLiteral("<table:table-cell/>"));
        return;
    case SheetCell::Kind::Title:
    case SheetCell::Kind::Text:
        out.add(QStringLiteral("<table:table-cell%1 office:value-type=\"string\">")
                    .arg(cell.kind == SheetCell::Kind::Title ? QStringLiteral(" table:style-name=\"ceT\"")
                         : cell.bold                         ? QStringLiteral(" table:style-name=\"ceB\"")
                                                             : QString()) +
                paragraph(cell.text) + QStringLiteral("</table:table-cell>"));
        return;
    case SheetCell::Kind::Amount:
        out.add(QStringLiteral("<table:table-cell table:style-name=\"%1\" office:value-type=\"float\" "
                               "office:value=\"%2\"/>")
                    .arg(amountStyle(), number(cell.number)));
        return;
    case SheetCell::Kind::Date:
    case SheetCell::Kind::DateTime:
        // Date cells carry a value with time 00:00:00 as well; the ND style shows only the date,
        // while DateTime cells use NDT.
        out.add(QStringLiteral("<table:table-cell table:style-name=\"%1\" office:value-type=\"date\" "
                               "office:date-value=\"%2\"/>")
                    .arg(cell.kind == SheetCell::Kind::Date ? QStringLiteral("ceD") : QStringLiteral("ceDT"),
                         cell.dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))));
        return;
    case SheetCell::Kind::GroupSum:
    case SheetCell::Kind::Total:
        // Group sums and totals carry both the formula and its computed value, so the number shows
        // before any recalculation. The formula is escaped because it sits in an attribute.
        out.add(QStringLiteral("<table:table-cell table:style-name=\"%1\" table:formula=\"%2\" "
                               "office:value-type=\"float\" office:value=\"%3\"/>")
                    .arg(amountStyle(),
                         escaped(layout.formula(cell, row, column, FormulaDialect::OpenFormula)),
                         number(cell.number)));
        return;
    }
}

} // namespace

// The layouts and names are all built before anything is written. With no tables, the title is
// empty and the spreadsheet has no table elements.
void writeOds(std::span<const Table> tables, QIODevice& device) {
    std::vector<SheetLayout> layouts;
    std::vector<QString> names;
    for (std::size_t index = 0; index < tables.size(); ++index) {
        layouts.emplace_back(tables[index]);
        names.push_back(sheetName(tables[index].title, index));
    }

    ZipWriter zip(device);
    // Comes first and is stored uncompressed, as ODF asks.
    zip.addStored("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    // Small entries are deflated from a single write.
    const auto whole = [&zip](const QByteArray& name, const QByteArray& data) {
        zip.begin(name);
        zip.write(data);
        zip.end();
    };
    whole("META-INF/manifest.xml", manifest());
    whole("meta.xml", meta(layouts.empty() ? QString() : layouts.front().documentTitle()));
    whole("styles.xml", styles());

    zip.begin("content.xml");
    ContentWriter out(zip);
    out.add(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content") +
            QLatin1String(kNamespaces) + QStringLiteral("><office:automatic-styles>") + sharedStyles());
    // The widths are kept per sheet so that each sheet's column elements name exactly the
    // co<sheet>_<column> styles defined here.
    std::vector<std::vector<double>> widths;
    for (std::size_t sheet = 0; sheet < layouts.size(); ++sheet) {
        widths.push_back(layouts[sheet].widths());
        for (std::size_t column = 0; column < widths.back().size(); ++column)
            out.add(QStringLiteral("<style:style style:name=\"co%1_%2\" style:family=\"table-column\">"
                                   "<style:table-column-properties style:column-width=\"%3\"/></style:style>")
                        .arg(sheet)
                        .arg(column)
                        .arg(columnWidth(widths.back()[column])));
    }
    out.add(QStringLiteral("</office:automatic-styles><office:body><office:spreadsheet>"));
    for (std::size_t sheet = 0; sheet < layouts.size(); ++sheet) {
        const SheetLayout& layout = layouts[sheet];
        out.add(QStringLiteral("<table:table table:name=\"%1\">").arg(escaped(names[sheet])));
        for (std::size_t column = 0; column < widths[sheet].size(); ++column)
            out.add(
                QStringLiteral("<table:table-column table:style-name=\"co%1_%2\"/>").arg(sheet).arg(column));
        layout.forEachRow([&](std::size_t row, std::span<const SheetCell> cells) {
            out.add(QStringLiteral("<table:table-row>"));
            for (std::size_t column = 0; column < cells.size(); ++column)
                writeCell(out, layout, cells[column], row, column);
            out.add(QStringLiteral("</table:table-row>"));
        });
        out.add(QStringLiteral("</table:table>"));
    }
    // The filter over the header and the detail rows, as in the XLSX workbook.
    out.add(QStringLiteral("<table:database-ranges>"));
    for (std::size_t sheet = 0; sheet < layouts.size(); ++sheet) {
        // A sheet with no columns gets no filter range.
        if (layouts[sheet].columnCount() == 0)
            continue;
        const QString name = quotedSheet(names[sheet]);
        // The range runs from column A of the header row (kHeaderRow is zero-based, hence + 1) to
        // the last column's letters on row detailEnd(), with both ends carrying the quoted sheet
        // name.
        const QString address = QStringLiteral("%1.A%2:%1.%3%4")
                                    .arg(name)
                                    .arg(SheetLayout::kHeaderRow + 1)
                                    .arg(columnName(layouts[sheet].columnCount() - 1))
                                    .arg(layouts[sheet].detailEnd());
        // One range per sheet, named with that sheet's index, with filter buttons shown on its
        // header row.
        out.add(QStringLiteral("<table:database-range table:name=\"__Anonymous_Sheet_DB__%1\" "
                               "table:target-range-address=\"%2\" table:display-filter-buttons=\"true\"/>")
                    .arg(sheet)
                    .arg(escaped(address)));
    }
    out.add(QStringLiteral(
        "</table:database-ranges></office:spreadsheet></office:body></office:document-content>"));
    // The order matters: the pending text must reach the deflate stream before end() finishes the
    // entry, and finish() comes last.
    out.flush();
    zip.end();
    zip.finish();
}

// The same path as saveCsv: io::writeInto hands the output target's device to writeOds.
void saveOds(std::span<const Table> tables, const QString& fileName) {
    io::OutputTarget target(fileName);
    io::writeInto(target, fileName, [&](QIODevice& device) { writeOds(tables, device); });
}

} // namespace yvo::exporting
