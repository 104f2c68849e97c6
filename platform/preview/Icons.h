#pragma once
// The viewer's icons: the desktop icon theme's where it has them, otherwise simple ones drawn here,
// so the toolbar never shows bare text.

#include <QIcon>

namespace yvo::preview {

enum class Glyph {
    First,
    Previous,
    Next,
    Last,
    Up,
    Down,
    ZoomIn,
    ZoomOut,
    WholePage,
    PageWidth,
    ActualSize,
    Continuous,
    Find,
    PrinterSetup,
    Print,
    Open,
    Save,
    Close,
};

QIcon icon(Glyph glyph);

} // namespace yvo::preview
