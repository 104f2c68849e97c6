#pragma once
// Reports' data as an OpenDocument spreadsheet (ODS), one sheet per report, with the cells, number
// formats, formulas and filter of the XLSX workbook (Sheet.h). The package is the small part of ODF
// it needs: a zip whose first entry is "mimetype", stored, then the manifest, meta.xml (title, creator,
// creation time), styles.xml and content.xml. content.xml is deflated as it is written, so a large
// report needs little memory.

#include <QString>
#include <span>

class QIODevice;

namespace yvo::exporting {

struct Table;

// Writes the spreadsheet into device; it need not be seekable. Throws std::runtime_error.
void writeOds(std::span<const Table> tables, QIODevice& device);

// Writes the file through an output target: whole or not at all, never onto the billing file.
// Throws std::runtime_error with the file's name.
void saveOds(std::span<const Table> tables, const QString& fileName);

} // namespace yvo::exporting
