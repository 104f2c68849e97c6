#pragma once
// How the program waits while a command's query runs. The query runs on a worker thread over the
// command's own snapshot of the billing file, and the user-interface thread goes on handling events
// meanwhile, so every window keeps repainting. The user's clicks, keys and close requests are
// dropped, so nothing else starts; Esc stops the query, and its command ends quietly. A busy cursor
// shows at once, and a note on the active window once the query has run for a moment.

#include <functional>

namespace yvo::ui {

// While it lives, every query opened on the user-interface thread waits this way.
class BusyWait {
public:
    BusyWait();
    ~BusyWait();
    BusyWait(const BusyWait&) = delete;
    BusyWait& operator=(const BusyWait&) = delete;

    // True while a query runs: no command may start then.
    static bool running();

    // The object name of the note shown on the active window.
    static constexpr const char* noteName = "busyNote";

private:
    std::function<void(const std::function<void()>&, const std::function<void()>&)> m_previous;
};

} // namespace yvo::ui
