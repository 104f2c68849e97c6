#pragma once
// What a PDF file says about itself: its information dictionary and the same as XMP metadata, and
// for PDF/A-1b the part and conformance in the XMP and an sRGB output intent with its ICC profile.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace yvo::report::pdf {

class Objects;

extern const QByteArray kProducer;

// The document's metadata as XMP, as its information dictionary gives it; a PDF/A file names its
// part and conformance level there.
QByteArray xmp(const QString& title, const QString& author, bool archive, const QDateTime& created);
// The information dictionary: title, author, the program, the creation date.
QByteArray infoDictionary(const QString& title, const QString& author, const QDateTime& created);
// The sRGB output intent a PDF/A file shows its colours for, written as objects; returns the
// catalog's /OutputIntents entry.
QByteArray writeOutputIntents(Objects& objects);

} // namespace yvo::report::pdf
