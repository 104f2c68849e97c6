#include "platform/ui/DialogFrame.h"

#include "platform/ui/Colours.h"
#include "platform/ui/Fonts.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace yvo::ui {

namespace {

constexpr int kBarHeight = 22;     // the classic dialog caption: 18 pixels of title and a margin
constexpr QSize kCloseBox{18, 16}; // the caption's close button, 2 pixels in from the right

// The caption's close box: a raised button face with a black cross, sunken while pressed.
class CloseBox : public QAbstractButton {
public:
    explicit CloseBox(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::NoFocus); // Alt+F4 and the window's own Close button serve the keyboard
        setFixedSize(kCloseBox);
        setAccessibleName(tr("Close window"));
        setToolTip(tr("Close"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        using namespace colours;
        QPainter p(this);
        const QRect r = rect().adjusted(0, 0, -1, -1);
        const bool down = isDown();
        p.fillRect(rect(), clBtnFace);
        p.setPen(down ? cl3DDkShadow : clBtnHighlight);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(down ? clBtnHighlight : cl3DDkShadow);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        // The cross, 8 by 7 pixels, two pixels thick, one pixel lower and right while pressed.
        const QPoint centre = rect().center() + (down ? QPoint(1, 1) : QPoint(0, 0));
        p.setPen(QPen(clBlack, 2));
        p.drawLine(centre + QPoint(-4, -3), centre + QPoint(3, 4));
        p.drawLine(centre + QPoint(3, -3), centre + QPoint(-4, 4));
    }
};

} // namespace

bool drawsOwnDialogFrame() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

Qt::WindowFlags dialogFrameFlags(Qt::WindowType type) {
    // Qt drops the frameless hint when any hint asks for a part of the frame.
    if (drawsOwnDialogFrame())
        return type | Qt::MSWindowsFixedSizeDialogHint | Qt::FramelessWindowHint;
    return type | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

DialogTitleBar::DialogTitleBar(QWidget& window) : QWidget(&window), m_close(new CloseBox(this)) {
    setObjectName(QStringLiteral("DialogTitleBar"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(msSansSerif(true));
    setGeometry(0, 0, window.width(), kBarHeight);
    window.installEventFilter(this);
    connect(m_close, &QAbstractButton::clicked, &window, &QWidget::close);
}

// The bar spans its window, and its close box keeps to the right end.
bool DialogTitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(0, 0, parentWidget()->width(), kBarHeight);
    return false;
}

void DialogTitleBar::resizeEvent(QResizeEvent*) {
    m_close->move(width() - kCloseBox.width() - 2, (kBarHeight - kCloseBox.height()) / 2);
}

bool DialogTitleBar::event(QEvent* event) {
    // The caption's colours follow whether its window is the active one.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    return QWidget::event(event);
}

void DialogTitleBar::paintEvent(QPaintEvent*) {
    using namespace colours;
    QPainter p(this);
    const bool active = window()->isActiveWindow();
    p.fillRect(rect(), active ? clActiveCaption : clInactiveCaption);
    p.setPen(active ? clCaptionText : clInactiveCaptionText);
    const QRect title = rect().adjusted(6, 0, -(kCloseBox.width() + 6), 0);
    p.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(window()->windowTitle(), Qt::ElideRight, title.width()));
}

void DialogTitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}

int addOwnDialogFrame(QWidget& window) {
    if (!drawsOwnDialogFrame() || !window.windowFlags().testFlag(Qt::FramelessWindowHint))
        return 0;
    if (window.layout()) {
        const QMargins margins = window.contentsMargins();
        window.setContentsMargins(margins + QMargins(0, kBarHeight, 0, 0));
    } else {
        const QList<QWidget*> children = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* child : children)
            if (!child->isWindow())
                child->move(child->pos() + QPoint(0, kBarHeight));
    }
    new DialogTitleBar(window); // owned by window, its parent
    return kBarHeight;
}

} // namespace yvo::ui
