/*
 * Reads font tables as QRawFont returns them, as raw big-endian bytes. Bounded integer readers
 * underlie the name lookup and the fsType checks. A read past a table's end gives 0, so a missing
 * table reads as all zeros.
 */
#include "platform/report/pdf/FontTables.h"

#include <QRawFont>
#include <QtEndian>

namespace yvo::report::pdf {

quint16 u16(const QByteArray& table, qsizetype at) {
    // Reading two bytes at 5 of a 6-byte table needs 7 bytes, so it gives 0.
    return at + 2 <= table.size() ? qFromBigEndian<quint16>(table.constData() + at) : 0;
}
qint16 s16(const QByteArray& table, qsizetype at) {
    return qint16(u16(table, at));
}
quint32 u32(const QByteArray& table, qsizetype at) {
    return at + 4 <= table.size() ? qFromBigEndian<quint32>(table.constData() + at) : 0;
}

QByteArray postScriptName(const QRawFont& font) {
    const QByteArray table = font.fontTable("name");
    const quint16 count = u16(table, 2), strings = u16(table, 4);
    for (quint16 i = 0; i < count; ++i) {
        // Name records follow the 6-byte header, 12 bytes each. Only name ID 6 is taken, and a
        // record whose string runs past the table is skipped.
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
            // Keeps each big-endian UTF-16 unit's low byte, which is the character itself for an
            // ASCII name.
            for (qsizetype at = 1; at < bytes.size(); at += 2)
                name.append(bytes[at]);
            return name;
        }
    }
    return {};
}

// Of the usage bits (0x000E), the least restrictive set wins, as older fonts may set several.
Embedding embedding(quint16 fsType) {
    // With 0x0006 the editable bit is also set, so the font counts as Allowed, not Restricted.
    if ((fsType & 0x000E) == 0x0002)
        return Embedding::Restricted;
    if (fsType & 0x0200)
        return Embedding::BitmapOnly;
    return Embedding::Allowed;
}

bool subsetsAllowed(quint16 fsType) {
    return !(fsType & 0x0100);
}

quint16 fsType(const QRawFont& font) {
    return u16(font.fontTable("OS/2"), 8);
}

} // namespace yvo::report::pdf
