/*
 * Builds a TrueType file holding only the outlines a PDF uses. The used set is widened to glyph 0
 * and every component of a composite glyph. New glyf and loca tables keep each glyph's number and
 * leave unused glyphs empty. The tables are then reassembled with a new directory, checksums and
 * checksum adjustment.
 */
#include "platform/report/pdf/TrueTypeSubset.h"

#include "platform/report/pdf/FontTables.h"

#include <QRawFont>
#include <QtEndian>
#include <map>
#include <vector>

namespace yvo::report::pdf {

namespace {

quint32 tableChecksum(const QByteArray& data) {
    quint32 sum = 0;
    // Sums the data as big-endian 32-bit words, with the last word padded by zero bytes, wrapping
    // modulo 2^32.
    for (qsizetype i = 0; i < data.size(); i += 4) {
        quint32 word = 0;
        for (int b = 0; b < 4; ++b)
            word = (word << 8) | (i + b < data.size() ? quint8(data[i + b]) : 0);
        sum += word;
    }
    return sum;
}

} // namespace

// A TrueType font file with the outlines of the used glyphs only (and of the glyphs they are
// composed of); glyph numbers stay as they are, so the PDF's codes need no remapping.
QByteArray subsetTrueType(const QRawFont& font, std::set<quint32> used) {
    QByteArray head = font.fontTable("head");
    const QByteArray maxp = font.fontTable("maxp");
    const QByteArray loca = font.fontTable("loca");
    const QByteArray glyf = font.fontTable("glyf");
    // The glyph count comes from maxp. head's value at offset 50 selects 4-byte loca entries when
    // nonzero, otherwise 2-byte entries that store half the offset.
    const quint32 count = u16(maxp, 4);
    const bool longOffsets = s16(head, 50) != 0;
    const auto offset = [&](quint32 glyph) -> quint32 {
        return longOffsets ? u32(loca, qsizetype(glyph) * 4) : quint32(u16(loca, qsizetype(glyph) * 2)) * 2;
    };
    const auto outline = [&](quint32 glyph) -> QByteArray {
        if (glyph >= count)
            return {};
        const quint32 start = offset(glyph), end = offset(glyph + 1);
        // An empty glyph, or a loca entry out of order or past glyf, gives no outline.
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
        // A negative contour count marks a composite glyph, whose components begin after the
        // 10-byte glyph header.
        if (data.size() < 10 || s16(data, 0) >= 0)
            continue;
        for (qsizetype at = 10; at + 4 <= data.size();) {
            const quint16 flags = u16(data, at);
            const quint32 component = u16(data, at + 2);
            if (used.insert(component).second)
                pending.push_back(component);
            // Flag 0x1 makes the two arguments 2 bytes each, and 0x8, 0x40 and 0x80 add a scale of
            // 2, 4 or 8 bytes. 0x20 means another component follows, so flags 0x0021 give an
            // 8-byte record and the loop continues.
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
    // Every glyph keeps its number: an unused one gets the next entry's offset, so its length is
    // 0.
    for (quint32 glyph = 0; glyph < count; ++glyph) {
        appendOffset(quint32(newGlyf.size()));
        if (used.count(glyph)) {
            newGlyf.append(outline(glyph));
            while (newGlyf.size() % 4)
                newGlyf.append('\0');
        }
    }
    appendOffset(quint32(newGlyf.size()));
    // The new loca always has 4-byte offsets, so head must say so. The adjustment is zeroed
    // because head's own checksum is taken with it at 0.
    head[50] = 0; // long offsets
    head[51] = 1;
    head[8] = head[9] = head[10] = head[11] = 0; // the checksum adjustment, set below

    // std::map orders the tables by their tag bytes, ascending, as the directory lists them.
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
    // For 9 tables this gives power 8 and log2 3, so searchRange is 128 and rangeShift is 144 -
    // 128 = 16.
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
        // Offsets advance by each table's size rounded up to 4, matching the padding added below.
        at += quint32((data.size() + 3) & ~3);
    }
    for (const auto& [tag, data] : tables) {
        file.append(data);
        while (file.size() % 4)
            file.append('\0');
    }
    // The whole file is summed while head's adjustment is still 0. The adjustment is then set from
    // that sum and written 8 bytes into head.
    qToBigEndian(quint32(0xB1B0AFBA - tableChecksum(file)), file.data() + headAt + 8);
    return file;
}

} // namespace yvo::report::pdf
