#pragma once
// Pages onto a QPainter: screen, printer or PDF. The painter's device decides the resolution;
// fonts keep their point size on it, and millimetres become device units through dotsPerMm.

#include <QString>
#include <vector>

class QPainter;
class QPaintDevice;

namespace yvo::report {

struct Page;
class LayoutRun;

// Paints page with its top-left paper corner at the painter's origin.
void paintPage(QPainter& painter, const Page& page, double dotsPerMm);
// Device units per millimetre of a device whose origin is the paper's corner.
double dotsPerMm(const QPaintDevice& device);

// What a PDF file says about itself besides its pages; it also gets its creation date.
struct PdfInfo {
    QString title;
    QString author;
};

// Writes pages to a PDF file through io::OutputTarget: never onto the billing file; a regular file
// appears under its name only when complete, a FIFO or a device is written into. Throws
// std::runtime_error naming the file when it is refused or cannot be written; an exception from the
// run leaves the named file untouched.
void writePdf(const std::vector<Page>& pages, const QString& fileName, const PdfInfo& info = {});
// The same for the pages of a run as they are produced; returns the page count.
int writePdf(LayoutRun& run, const QString& fileName);

} // namespace yvo::report
