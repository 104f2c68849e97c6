#pragma once
// Printing and saving the pages of a preview: the printer starts from the report's own paper,
// orientation and margins; the print dialog's choice becomes a range of pages; a saved file is
// named after the report and always ends in ".pdf".

#include <QString>
#include <utility>

class QPrinter;

namespace yvo::report {
class PageStore;
struct PageSetup;
} // namespace yvo::report

namespace yvo::preview {

// Sets the printer's paper, orientation and margins to those of the report.
void setUpPrinter(QPrinter& printer, const report::PageSetup& page);

// The pages (0-based, inclusive) the printer's print range covers, of count pages with current
// the page in view; first > last when none.
std::pair<int, int> printedRange(const QPrinter& printer, int current, int count);

// Prints pages from..to (0-based, inclusive) on the printer's paper as it is set up, each page from
// the paper's corner at its real size, made smaller only where it would not fit. Makes the copies
// when the printer cannot make them itself. Throws std::runtime_error when the printer fails.
void printPages(QPrinter& printer, const report::PageStore& pages, int from, int to);

// fileName with suffix (".pdf") added when the name has no suffix of its own.
QString withSuffix(const QString& fileName, QStringView suffix);
QString withPdfSuffix(const QString& fileName);

// The file name a saved copy is offered under: the document's name without the characters file
// systems refuse, and ".pdf".
QString suggestedFileName(const QString& documentName);

} // namespace yvo::preview
