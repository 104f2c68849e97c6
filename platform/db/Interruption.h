#pragma once
// Stopping a running open: the wait hook an open's statement runs through, and the interruption
// that stops SQLite's steps when the user asks from another thread.

#include "platform/db/WaitHook.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <sqlite3.h>

namespace yvo::db {

// Lets the user stop a running open from another thread. sqlite3_interrupt stops a step at once; the
// progress handler also stops a step that begins after the request, which sqlite3_interrupt would miss.
class Interruption {
public:
    void request() {
        const std::lock_guard lock(m_mutex);
        m_requested = true;
        if (m_db)
            sqlite3_interrupt(m_db);
    }
    bool requested() const { return m_requested; }

    // While it lives, a request stops the statements on db; so does alsoStop once it is set (by
    // another thread: the file's check, failing).
    class Scope {
    public:
        Scope(Interruption& interruption, sqlite3* db, const std::atomic<bool>* alsoStop = nullptr)
            : m_interruption(interruption), m_db(db) {
            interruption.m_alsoStop = alsoStop;
            sqlite3_progress_handler(db, 1000, &Interruption::stop, &interruption);
            const std::lock_guard lock(interruption.m_mutex);
            interruption.m_db = db;
        }
        ~Scope() {
            {
                const std::lock_guard lock(m_interruption.m_mutex);
                m_interruption.m_db = nullptr;
            }
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Interruption& m_interruption;
        sqlite3* m_db;
    };

private:
    static int stop(void* data) {
        const auto* interruption = static_cast<Interruption*>(data);
        return interruption->requested() || (interruption->m_alsoStop && interruption->m_alsoStop->load());
    }

    std::mutex m_mutex;
    std::atomic<bool> m_requested = false;
    sqlite3* m_db = nullptr; // while a statement may run on it
    const std::atomic<bool>* m_alsoStop = nullptr;
};

// Runs work through the installed hook. A build of SQLite without its mutexes must not be used from
// two threads, so there the work runs here.
void runWaiting(const std::function<void()>& work, const std::function<void()>& interrupt);

} // namespace yvo::db
