/*
 * Maps each Glyph to an icon-theme name that icon() asks the desktop theme for, with a drawn icon
 * as its fallback. The fallback is drawn in a 32 x 32 logical box: draw places every shape in
 * those coordinates, and drawn scales the painter to render the same shapes into five pixmap
 * sizes, all added to one QIcon so Qt picks the size nearest to what a button needs. The fallback
 * is built on each call to icon, whether or not the theme has the name.
 */
#include "platform/preview/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace yvo::preview {

namespace {

// Names looked up by QIcon::fromTheme in the current icon theme.
const char* themeName(Glyph glyph) {
    switch (glyph) {
    case Glyph::First:
        return "go-first";
    case Glyph::Previous:
        return "go-previous";
    case Glyph::Next:
        return "go-next";
    case Glyph::Last:
        return "go-last";
    case Glyph::Up:
        return "go-up";
    case Glyph::Down:
        return "go-down";
    case Glyph::ZoomIn:
        return "zoom-in";
    case Glyph::ZoomOut:
        return "zoom-out";
    case Glyph::WholePage:
        return "zoom-fit-best";
    case Glyph::PageWidth:
        return "zoom-fit-width";
    case Glyph::ActualSize:
        return "zoom-original";
    case Glyph::Continuous:
        return "view-pages-continuous";
    case Glyph::Find:
        return "edit-find";
    case Glyph::PrinterSetup:
        return "document-page-setup";
    case Glyph::Print:
        return "document-print";
    case Glyph::Open:
        return "document-open";
    case Glyph::Save:
        return "document-save-as";
    case Glyph::Close:
        return "window-close";
    }
    // Returned only for a value outside the enumerators.
    return "";
}

// A triangle pointing left or right (dx = -1 or 1) in a 32 x 32 box, its tip at x.
QPainterPath arrow(double x, int dx) {
    // arrow(24, 1) has its tip at (24, 16) and its base at x 12 from y 6 to 26; arrow(8, -1) has
    // its tip at (8, 16) and its base at x 20.
    QPainterPath path;
    path.moveTo(x, 16);
    path.lineTo(x - dx * 12, 6);
    path.lineTo(x - dx * 12, 26);
    path.closeSubpath();
    return path;
}

void drawPage(QPainter& p, QRectF rect) {
    p.setBrush(Qt::white);
    p.drawRect(rect);
}

// The horizontal stroke is drawn always, the vertical one only for "+", so any other sign gives a
// minus.
void drawMagnifier(QPainter& p, const QString& sign) {
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(4, 4, 18, 18));
    p.setPen(QPen(QColor(60, 60, 60), 4, Qt::SolidLine, Qt::RoundCap));
    // The handle leaves the lens, centred at (13, 13) with radius 9, towards the lower right.
    p.drawLine(QPointF(20, 20), QPointF(28, 28));
    p.setPen(QPen(QColor(60, 60, 60), 2.5));
    p.drawLine(QPointF(8.5, 13), QPointF(17.5, 13));
    if (sign == QLatin1String("+"))
        p.drawLine(QPointF(13, 8.5), QPointF(13, 17.5));
}

void draw(QPainter& p, Glyph glyph) {
    const QColor ink(60, 60, 60);
    const QColor accent(40, 100, 180);
    // The outline pen for every case that does not set its own; each case sets its brush.
    p.setPen(QPen(ink, 1.5));
    switch (glyph) {
    case Glyph::First:
    case Glyph::Last: {
        // First puts its tip at x 8 and a bar at x 4 to 7 on its left; Last mirrors it with the
        // tip at 24 and the bar at 25 to 28.
        const int dx = glyph == Glyph::Last ? 1 : -1;
        p.setBrush(accent);
        p.drawPath(arrow(dx > 0 ? 24 : 8, dx));
        p.drawRect(dx > 0 ? QRectF(25, 6, 3, 20) : QRectF(4, 6, 3, 20));
        break;
    }
    case Glyph::Previous:
        p.setBrush(accent);
        p.drawPath(arrow(8, -1));
        break;
    case Glyph::Next:
        p.setBrush(accent);
        p.drawPath(arrow(24, 1));
        break;
    case Glyph::Up:
    case Glyph::Down: {
        p.setBrush(accent);
        QTransform turn;
        // Rotates about the box centre (16, 16): Qt's y axis points down, so -90 degrees turns the
        // right-pointing arrow upwards and 90 downwards.
        turn.translate(16, 16);
        turn.rotate(glyph == Glyph::Up ? -90 : 90);
        turn.translate(-16, -16);
        p.drawPath(turn.map(arrow(24, 1)));
        break;
    }
    case Glyph::ZoomIn:
        drawMagnifier(p, QStringLiteral("+"));
        break;
    case Glyph::ZoomOut:
        drawMagnifier(p, QStringLiteral("-"));
        break;
    case Glyph::WholePage:
        drawPage(p, QRectF(9, 3, 14, 26));
        p.setPen(QPen(accent, 2));
        p.drawLine(QPointF(16, 7), QPointF(16, 25));
        break;
    case Glyph::PageWidth:
        drawPage(p, QRectF(3, 6, 26, 20));
        p.setPen(QPen(accent, 2));
        p.drawLine(QPointF(6, 16), QPointF(26, 16));
        break;
    case Glyph::ActualSize:
        drawPage(p, QRectF(5, 3, 22, 26));
        p.setFont(QFont(QStringLiteral("Sans"), 9, QFont::Bold));
        p.drawText(QRectF(5, 3, 22, 26), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    case Glyph::Continuous:
        drawPage(p, QRectF(8, 1, 16, 13));
        drawPage(p, QRectF(8, 18, 16, 13));
        break;
    case Glyph::Find:
        drawPage(p, QRectF(3, 2, 18, 24));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(12, 12, 12, 12));
        p.setPen(QPen(ink, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(23, 23), QPointF(29, 29));
        break;
    case Glyph::PrinterSetup:
    case Glyph::Print:
        // Paper above, printer body, paper coming out below; the setup variant adds a diagonal
        // accent stroke across the lower right corner.
        drawPage(p, QRectF(9, 3, 14, 10));
        p.setBrush(QColor(200, 200, 200));
        p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
        drawPage(p, QRectF(9, 20, 14, 9));
        if (glyph == Glyph::PrinterSetup) {
            p.setPen(QPen(accent, 3));
            p.drawLine(QPointF(20, 30), QPointF(30, 20));
        }
        break;
    case Glyph::Open: // a folder, its front open
        p.setBrush(QColor(230, 190, 90));
        p.drawRect(QRectF(3, 7, 24, 19));
        drawPage(p, QRectF(8, 4, 14, 12));
        p.setBrush(accent);
        // The front flap is drawn after the sheet, so the sheet seems to stand inside the folder.
        p.drawPolygon(QPolygonF({{3, 26}, {9, 14}, {30, 14}, {27, 26}}));
        break;
    case Glyph::Save:
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.drawRect(QRectF(8, 18, 16, 10));
        break;
    case Glyph::Close:
        p.setPen(QPen(QColor(180, 40, 40), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
        break;
    }
}

QIcon drawn(Glyph glyph) {
    QIcon result;
    // Each size scales the 32 box by size / 32: 16 gives 0.5, 48 gives 1.5.
    for (const int size : {16, 22, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        // A new QPixmap's content is undefined, so it is cleared to transparent before drawing.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 32.0, size / 32.0);
        draw(painter, glyph);
        // Painting ends before the pixmap is handed to the icon.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace

QIcon icon(Glyph glyph) {
    // The drawn icon is used only when the theme has no icon of that name.
    return QIcon::fromTheme(QString::fromLatin1(themeName(glyph)), drawn(glyph));
}

} // namespace yvo::preview
