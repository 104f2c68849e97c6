#pragma once
// Pages onto a QPainter: screen, printer or PDF. The painter's device decides the resolution;
// fonts keep their point size on it, and millimetres become device units through dotsPerMm.

#include <QColor>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace yvo::report {

struct Page;
struct RectItem;
struct LineItem;
struct TextRun;
class LayoutRun;
class PageStore;

// Paints pages one after the other onto one painter, each with its top-left paper corner at the
// painter's origin. It sets brush, font and clip only when they change (on a PDF each change is a
// block of output) and keeps the widths of the lines it aligns from page to page.
class PagePainter {
public:
    PagePainter(QPainter& painter, double dotsPerMm);
    ~PagePainter();
    PagePainter(const PagePainter&) = delete;
    PagePainter& operator=(const PagePainter&) = delete;

    void paint(const Page& page);

private:
    class Widths;
    void paint(const RectItem& item);
    void paint(const LineItem& item);
    void paint(const TextRun& run);
    void useBrush(const std::optional<QColor>& fill);
    void useFont(quint32 style);
    void clipTo(const QRectF* rect);

    QPainter& m_painter;
    const double m_k;
    std::unique_ptr<Widths> m_widths;
    const Page* m_page = nullptr;
    bool m_outerClip = false;
    std::optional<QColor> m_brush;  // none: no brush
    std::optional<quint32> m_style; // the style whose font is set
    bool m_clipped = false;
    QRectF m_clip;
};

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
// The same for pages held as records, decoded one at a time.
void writePdf(const PageStore& pages, const QString& fileName, const PdfInfo& info = {});

} // namespace yvo::report
