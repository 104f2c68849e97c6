#pragma once
// Reports' data as an XLSX workbook, one sheet per report laid out as Sheet.h says: the table of
// detail rows (its header frozen, with a filter), the sums outside it as formulas whose cached values
// are the report's figures, the totals line; the document's title, creator and creation time. Amounts
// are numbers in formats that match the report's masks, dates real dates. Every number is written in
// the file's own form whatever the locale. Written in libxlsxwriter's constant-memory mode, so a large
// report needs little memory.

#include <QString>
#include <span>

class QIODevice;

namespace yvo::exporting {

struct Table;

// The number format that shows an amount as the report's mask does: "#," -> "#,##0",
// "0.00" -> "0.00", "#,0.00" -> "#,##0.00". Throws std::invalid_argument for another mask.
QString numberFormat(const QString& mask);

// Writes the workbook into device. Throws std::runtime_error.
void writeXlsx(std::span<const Table> tables, QIODevice& device);

// Writes the file through an output target: whole or not at all, never onto the billing file.
// Throws std::runtime_error with the file's name.
void saveXlsx(std::span<const Table> tables, const QString& fileName);

} // namespace yvo::exporting
