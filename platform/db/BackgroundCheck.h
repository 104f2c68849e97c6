#pragma once
// The part of a snapshot's check that reads every row, run on a thread of its own beside the
// command's first queries: on a large file it takes as long as a query, and a report need not wait
// for it before its queries start, only before its rows are given.

#include "platform/db/Sqlite.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace yvo::db {

// Reads a snapshot's rows and throws DbError with the user's message when they fail its rules.
// view is a read-only connection of its own over the snapshot's bytes.
using RowCheck = std::function<void(sqlite3* view)>;

class BackgroundCheck {
public:
    // Starts check on a read-only view of snapshot's database, which must be an in-memory one whose
    // bytes lie in one block (as sqlite3_deserialize makes it). Null when it is not: the caller then
    // checks on its own thread. Nothing may write the snapshot's bytes while the check runs; the
    // snapshot's own connection is kept from spilling a transaction's pages into them.
    static std::unique_ptr<BackgroundCheck> start(sqlite3* snapshot, RowCheck check);
    // Stops the check at its next step and waits for its thread.
    ~BackgroundCheck();
    BackgroundCheck(const BackgroundCheck&) = delete;
    BackgroundCheck& operator=(const BackgroundCheck&) = delete;

    // Waits for the check and rethrows its error. stop is asked every few milliseconds meanwhile;
    // when it says so, the wait ends and returns false (the check goes on).
    bool wait(const std::function<bool()>& stop) const;
    // Rethrows the check's error if it has failed already; never waits.
    void throwIfFailed() const;
    // Set once the check has failed, for a statement's progress handler to stop at.
    const std::atomic<bool>& failed() const { return m_failed; }

private:
    BackgroundCheck(SqliteDb view, RowCheck check);
    void run(const RowCheck& check);

    SqliteDb m_view;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_finished;
    bool m_done = false;
    std::exception_ptr m_error;
    std::atomic<bool> m_failed = false;
    std::thread m_thread; // last: started once the members above exist
};

} // namespace yvo::db
