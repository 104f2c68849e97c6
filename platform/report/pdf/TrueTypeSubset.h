#pragma once
// A TrueType font file cut down to the glyphs a PDF shows, for embedding.

#include <QByteArray>
#include <set>

class QRawFont;

namespace yvo::report::pdf {

// A TrueType font file with the outlines of the used glyphs only (and of the glyphs they are
// composed of); glyph numbers stay as they are, so the PDF's codes need no remapping.
QByteArray subsetTrueType(const QRawFont& font, std::set<quint32> used);

} // namespace yvo::report::pdf
