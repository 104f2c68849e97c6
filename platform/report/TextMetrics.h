#pragma once
// Text measurement at a fixed reference resolution, in millimetres, independent of any output device.
// The report fonts use design metrics (no hinting), so a width measured here is the width on any
// device, and painting can place lines by it without measuring again.

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <array>
#include <memory>

namespace yvo::report {

// Text is measured at 720 dots per inch, and drawn there on a screen, where every report font size
// in tenths of a point is a whole number of pixels: Qt rounds a font's pixel size, so at a screen's
// resolution a font would be up to half a pixel larger or smaller than designed, and its lines
// several per cent wider or narrower.
constexpr int kReferenceDpi = 720;
constexpr double kReferenceDotsPerMm = kReferenceDpi / 25.4;
// font at its size in pixels at the reference resolution: it measures the same on any device, and
// a painter scaled from reference dots to a screen's places its glyphs where the layout did.
QFont referenceFont(const QFont& font);

// One font's measurements. With kerning off, a line of Latin-1 characters that form no ligature
// is as wide as the sum of its characters' advances, which are looked up in a table; other texts
// are shaped once and their widths kept: a report prints the same names many times.
class FontMeasure {
public:
    // reference: a device of the reference resolution, which sets where tabs stop.
    FontMeasure(const QFont& font, QPaintDevice* reference);

    double lineHeight() const { return m_lineHeight; }
    double ascent() const { return m_ascent; }

    double width(const QString& text);
    // The same for a part of a text, made a string only when it has to be shaped.
    double width(QStringView text);
    // True when text is no wider than width for certain, without measuring it: no character is
    // wider than the font's widest, and kerning is off.
    bool surelyFits(QStringView text, double width) const { return widthBound(text) <= width; }
    // A width no text of that many characters exceeds.
    double widthBound(QStringView text) const { return double(text.size()) * m_maxAdvance; }
    // The text broken at blanks into lines no wider than width (a single word wider than that stays
    // whole on its line); hard line breaks are kept. widest gets the widest line's width, or, for
    // a text that surely fits, its widthBound().
    QStringList wrap(const QString& text, double width, double* widest = nullptr);

private:
    double shapedWidth(const QString& text);

    QFontMetricsF m_metrics;
    double m_lineHeight = 0;
    double m_ascent = 0;
    double m_maxAdvance = 0;
    std::array<double, 256> m_advances{}; // reference dots; 0: the text is measured whole
    QHash<QString, double> m_widths;
};

class TextMetrics {
public:
    TextMetrics();
    ~TextMetrics();
    TextMetrics(const TextMetrics&) = delete;
    TextMetrics& operator=(const TextMetrics&) = delete;

    // The measurements of font at the reference resolution; they live as long as this object.
    FontMeasure& font(const QFont& font);

private:
    QImage m_device;                                      // the reference resolution
    QHash<QString, std::shared_ptr<FontMeasure>> m_fonts; // by QFont::key()
    // The same measurements by the font itself: a font's key is slow to make, and a layout asks for
    // the fonts of its texts many times a row.
    QHash<QFont, FontMeasure*> m_byFont;
};

} // namespace yvo::report
