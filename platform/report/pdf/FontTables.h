#pragma once
// Reading a font file's tables as QRawFont gives them: big-endian integers, the PostScript name, and
// whether the font's licence lets a document embed it (the OS/2 table's fsType).

#include <QByteArray>

class QRawFont;

namespace yvo::report::pdf {

// The integer parts of a big-endian font table; 0 past its end.
quint16 u16(const QByteArray& table, qsizetype at);
qint16 s16(const QByteArray& table, qsizetype at);
quint32 u32(const QByteArray& table, qsizetype at);

// The font's PostScript name from its name table, if it has one.
QByteArray postScriptName(const QRawFont& font);

// What a font's licence allows a document that shows it, by its OS/2 table's fsType.
enum class Embedding {
    Allowed,    // installable, editable, or preview and print; also a font without an OS/2 table
    Restricted, // restricted licence (0x0002): never embedded
    BitmapOnly, // only the font's bitmaps may be embedded (0x0200): its outlines never are
};
Embedding embedding(quint16 fsType);
// Whether the font may be embedded as a subset; one that says "no subsetting" (0x0100) is embedded
// with all its glyphs.
bool subsetsAllowed(quint16 fsType);
// The font's fsType; 0 (installable) for a font without an OS/2 table.
quint16 fsType(const QRawFont& font);

} // namespace yvo::report::pdf
