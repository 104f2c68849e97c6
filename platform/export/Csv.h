#pragma once
// A report's detail rows as CSV that every spreadsheet reads: UTF-8 with a byte-order mark, a header
// row, the group column first, fields quoted as RFC 4180 says (CRLF line ends), separated by the
// locale's list separator (";" where the decimal separator is ",", else ","); amounts with two
// decimals, no grouping, digits 0-9 and the decimal separator that goes with the list separator, as
// the locale's spreadsheet reads numbers ("," with ";", else "."); dates as yyyy-MM-dd, with
// " HH:mm:ss" where there is a time.
// A text a spreadsheet would run as a formula (beginning with =, +, -, @, tab or CR) gets a leading
// apostrophe.

#include <QString>

class QIODevice;
class QLocale;

namespace yvo::exporting {

struct Table;

QChar listSeparator(const QLocale& locale);

// Uses the default QLocale for the separator.
void writeCsv(const Table& table, QIODevice& device);

// Writes the file through an output target: whole or not at all, never onto the billing file.
// Throws std::runtime_error with the file's name.
void saveCsv(const Table& table, const QString& fileName);

} // namespace yvo::exporting
