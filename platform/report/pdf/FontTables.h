#pragma once
// Reading a font file's tables as QRawFont gives them: big-endian integers, the PostScript name.

#include <QByteArray>

class QRawFont;

namespace yvo::report::pdf {

// The integer parts of a big-endian font table; 0 past its end.
quint16 u16(const QByteArray& table, qsizetype at);
qint16 s16(const QByteArray& table, qsizetype at);
quint32 u32(const QByteArray& table, qsizetype at);

// The font's PostScript name from its name table, if it has one.
QByteArray postScriptName(const QRawFont& font);

} // namespace yvo::report::pdf
