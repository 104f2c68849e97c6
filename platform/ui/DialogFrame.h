#pragma once
// A fixed dialog frame (a title and a close box, no box to minimise or maximise) where the desktop
// leaves the frame to the program. On X the window manager draws every frame and reads what the
// window asks for from its hints. On Wayland Qt draws a window's frame itself, and always with
// boxes to minimise and maximise; there a fixed dialog draws its own title bar instead: the title,
// a close box, and a drag on the bar moves the window.

#include <QWidget>

class QAbstractButton;

namespace yvo::ui {

// Whether windows on this desktop get their frame from the program (Wayland) rather than from a
// window manager.
bool drawsOwnDialogFrame();

// The window flags of a fixed dialog frame: a title and a close box only, and no frame from Qt
// where the window draws its own (they must be given at construction: Qt's Wayland frame, once
// made, stays).
// type is Qt::Window for a main window, Qt::Dialog for a box over another window.
Qt::WindowFlags dialogFrameFlags(Qt::WindowType type = Qt::Window);

// The title bar of a dialog that draws its own frame, in the desktop's classic caption colours: its
// window's title and a close box.
class DialogTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit DialogTitleBar(QWidget& window);

    QAbstractButton* closeBox() const { return m_close; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QAbstractButton* m_close = nullptr;
};

// Gives window, a top-level widget made with dialogFrameFlags(), the dialog frame of its own where
// drawsOwnDialogFrame(): a DialogTitleBar across the top, as wide as the window, and the window's
// content below it (a layout keeps a top margin of the bar's height; children placed by hand move
// down by it). Returns the bar's height; 0, and the window unchanged, elsewhere.
int addOwnDialogFrame(QWidget& window);

} // namespace yvo::ui
