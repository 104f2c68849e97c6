#include "platform/ui/BusyWait.h"

#include "platform/db/Query.h"
#include "platform/ui/Colours.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace yvo::ui {

namespace {

// How long a query runs before the note shows: short queries (most of them) never flash it.
constexpr int noteDelayMs = 50;

bool& runningFlag() {
    static bool running = false;
    return running;
}

// Drops the user's input to every window; Esc asks the query, once, to stop.
class InputFilter : public QObject {
public:
    explicit InputFilter(const std::function<void()>& interrupt) : m_interrupt(interrupt) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride: // comes first, and may stand for the key press
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !m_interrupted) {
                m_interrupted = true;
                m_interrupt();
            }
            return true;
        case QEvent::Close:
            // The window manager's close box: the window stays until the query is over.
            if (!event->spontaneous())
                return QObject::eventFilter(watched, event);
            event->ignore();
            return true;
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    const std::function<void()>& m_interrupt;
    bool m_interrupted = false;
};

// The note on a window: one label per window, owned by it, shown only while a query runs long.
QLabel& noteOn(QWidget& window) {
    if (auto* note = window.findChild<QLabel*>(QLatin1String(BusyWait::noteName), Qt::FindDirectChildrenOnly))
        return *note;
    auto* note = new QLabel(QStringLiteral("Working\u2026 Esc cancels"), &window);
    note->setObjectName(QLatin1String(BusyWait::noteName));
    note->setFrameShape(QFrame::Box);
    note->setMargin(4);
    note->setAutoFillBackground(true);
    QPalette palette = note->palette();
    palette.setColor(QPalette::Window, colours::clInfoBk);
    palette.setColor(QPalette::WindowText, colours::clBlack);
    note->setPalette(palette);
    note->adjustSize();
    note->hide();
    return *note;
}

// Whether a note at place would hide part of a control of the window that the user can reach.
bool hidesAControl(const QWidget& window, const QLabel& note, const QRect& place) {
    const auto children = window.findChildren<QWidget*>();
    return std::any_of(children.begin(), children.end(), [&](const QWidget* child) {
        return child != &note && child->isVisible() && child->focusPolicy() != Qt::NoFocus &&
               QRect(child->mapTo(&window, QPoint()), child->size()).intersects(place);
    });
}

// The note stands centred near the bottom of the window, lower or at the top where that hides
// none of its controls (in the small main window the buttons reach almost to the bottom).
void showNote(QWidget* window) {
    if (!window)
        return;
    QLabel& note = noteOn(*window);
    const int left = (window->width() - note.width()) / 2;
    const int bottom = window->height() - note.height();
    const QRect places[] = {
        {QPoint(left, bottom - 8), note.size()},
        {QPoint(left, bottom - 2), note.size()},
        {QPoint(left, 2), note.size()},
    };
    const auto free = std::find_if(std::begin(places), std::end(places),
                                   [&](const QRect& place) { return !hidesAControl(*window, note, place); });
    note.setGeometry(free != std::end(places) ? *free : places[0]);
    note.raise();
    note.show();
}

// What one wait changes, put back when it ends: the running flag, the busy cursor, the input filter
// and the note.
class WaitingState {
public:
    explicit WaitingState(const std::function<void()>& interrupt)
        : m_filter(interrupt), m_window(QApplication::activeWindow()) {
        runningFlag() = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(&m_filter);
        m_noteTimer.setSingleShot(true);
        QObject::connect(&m_noteTimer, &QTimer::timeout, [this] { showNote(m_window); });
        m_noteTimer.start(noteDelayMs);
    }
    ~WaitingState() {
        if (m_window)
            if (auto* note = m_window->findChild<QLabel*>(QLatin1String(BusyWait::noteName),
                                                          Qt::FindDirectChildrenOnly))
                note->hide();
        qApp->removeEventFilter(&m_filter);
        QApplication::restoreOverrideCursor();
        runningFlag() = false;
    }
    WaitingState(const WaitingState&) = delete;
    WaitingState& operator=(const WaitingState&) = delete;

private:
    InputFilter m_filter;
    QPointer<QWidget> m_window;
    QTimer m_noteTimer;
};

void waitWhileRunning(const std::function<void()>& work, const std::function<void()>& interrupt) {
    // Input is dropped meanwhile, so only code that bypasses it could open a query now; it would share
    // the running query's connection.
    if (runningFlag())
        throw std::logic_error("Another query is still running");
    const WaitingState waiting(interrupt);
    std::atomic<bool> done = false;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    std::jthread worker([&] {
        work();
        done = true;
        dispatcher->wakeUp();
    });
    // Not a QEventLoop: quitting the application must not end the wait before the work has.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

BusyWait::BusyWait() : m_previous(db::setWaitHook(waitWhileRunning)) {}

BusyWait::~BusyWait() {
    db::setWaitHook(std::move(m_previous));
}

bool BusyWait::running() {
    return runningFlag();
}

} // namespace yvo::ui
