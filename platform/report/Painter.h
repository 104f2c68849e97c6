#pragma once
// Pages onto a QPainter: screen or printer (PDF files have a writer of their own, PdfWriter.h).
// The painter's device decides the resolution; fonts keep their point size on it, and millimetres
// become device units through dotsPerMm.

#include <QColor>
#include <QFont>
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

// Paints pages one after the other onto one painter, each with its top-left paper corner at the
// painter's origin. On a screen, texts are drawn in their fonts at the layout's reference
// resolution through a scaled painter, so at every zoom their glyphs stand where the layout
// measured them, as on paper; a printer or PDF, fine enough for fonts of their design size, is
// drawn on in its own units. It sets brush, font and clip only when they change (on a PDF each
// change is a block of output) and keeps the widths of the lines it aligns from page to page.
class PagePainter {
public:
    PagePainter(QPainter& painter, double dotsPerMm);
    ~PagePainter();
    PagePainter(const PagePainter&) = delete;
    PagePainter& operator=(const PagePainter&) = delete;

    void paint(const Page& page);

private:
    class Widths;
    QFont drawnFont(const QFont& font) const;
    void paint(const RectItem& item);
    void paint(const LineItem& item);
    void paint(const TextRun& run);
    void useBrush(const std::optional<QColor>& fill);
    void useFont(quint32 style);
    void clipTo(const QRectF* rect);

    QPainter& m_painter;
    const bool m_fine;    // a printer or PDF rather than a screen
    const double m_unit;  // drawing units per mm
    const double m_scale; // device units per drawing unit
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

} // namespace yvo::report
