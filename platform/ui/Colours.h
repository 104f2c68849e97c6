#pragma once
// The named colours the forms use. System colours are fixed at their values in the default desktop
// scheme, so the program looks the same whatever theme the desktop runs.

#include <QColor>
#include <QPalette>

namespace yvo::ui::colours {

// A colour as a form stores it: a number 0x00BBGGRR (8454016 is light green, RGB 128, 255, 128).
inline QColor fromStored(quint32 bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline const QColor clBlack{0, 0, 0};
inline const QColor clWhite{255, 255, 255};
inline const QColor clYellow{255, 255, 0};
inline const QColor clMaroon{128, 0, 0};

inline const QColor clWindow{255, 255, 255};              // window background
inline const QColor clWindowText{0, 0, 0};                // window text
inline const QColor clInfoBk{255, 255, 225};              // tooltip background, pale yellow
inline const QColor clBtnFace{212, 208, 200};             // button face
inline const QColor clBtnShadow{128, 128, 128};           // the dark edge of a 3D frame
inline const QColor clBtnHighlight{255, 255, 255};        // the light edge of a 3D frame
inline const QColor cl3DDkShadow{64, 64, 64};             // the outer dark edge of a raised button
inline const QColor clActiveCaption{10, 36, 106};         // the active window's title bar, navy
inline const QColor clCaptionText{255, 255, 255};         // text of the active title bar
inline const QColor clInactiveCaption{128, 128, 128};     // an inactive window's title bar
inline const QColor clInactiveCaptionText{212, 208, 200}; // text of an inactive title bar
inline const QColor clHighlight{10, 36, 106};             // selected text's background, navy
inline const QColor clHighlightText{255, 255, 255};       // selected text

// The default desktop scheme as a palette on a window colour of the form's own: every text colour
// is fixed with its background, so a window that takes it stays readable under a dark or any other
// theme. Disabled colours and 3D edges come from the button face.
inline QPalette classicPalette(const QColor& window) {
    QPalette palette(clBtnFace, window);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, clWindowText);
        palette.setColor(group, QPalette::Base, clWindow);
        palette.setColor(group, QPalette::AlternateBase, clWindow);
        palette.setColor(group, QPalette::Text, clWindowText);
        palette.setColor(group, QPalette::ButtonText, clWindowText);
        palette.setColor(group, QPalette::Highlight, clHighlight);
        palette.setColor(group, QPalette::HighlightedText, clHighlightText);
        palette.setColor(group, QPalette::ToolTipBase, clInfoBk);
        palette.setColor(group, QPalette::ToolTipText, clWindowText);
        palette.setColor(group, QPalette::PlaceholderText, clBtnShadow);
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, clBtnFace);
    palette.setColor(QPalette::Disabled, QPalette::Text, clBtnShadow);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, clBtnShadow);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, clBtnShadow);
    return palette;
}

} // namespace yvo::ui::colours
