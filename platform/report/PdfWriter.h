#pragma once
// Pages written as PDF by the program itself: lean page streams (text as one show operator per line
// with the layout's glyph positions, state set only when it changes, a fast deflate level) and fonts
// embedded as subsets, with their text extractable. PDF/A-1b on request, for archiving.

#include <QString>
#include <vector>

namespace yvo::report {

struct Page;
class LayoutRun;
class PageStore;

// What a PDF file says about itself besides its pages; it also gets its creation date.
struct PdfInfo {
    QString title;
    QString author;
    bool archive = false; // PDF/A-1b, for records kept for years
};

// Writes pages to a PDF file through io::OutputTarget: never onto the billing file; a regular file
// appears under its name only when complete, a FIFO or a device is written into. Throws
// std::runtime_error naming the file when it is refused or cannot be written; an exception from the
// run leaves the named file untouched. No pages give one blank page.
void writePdf(const std::vector<Page>& pages, const QString& fileName, const PdfInfo& info = {});
// The same for the pages of a run as they are produced; returns the page count.
int writePdf(LayoutRun& run, const QString& fileName, const PdfInfo& info = {});
// The same for pages held as records, decoded one at a time.
void writePdf(const PageStore& pages, const QString& fileName, const PdfInfo& info = {});

} // namespace yvo::report
