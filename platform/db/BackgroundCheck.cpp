#include "platform/db/BackgroundCheck.h"

#include "platform/db/DbError.h"

#include <chrono>
#include <sqlite3.h>

namespace yvo::db {

std::unique_ptr<BackgroundCheck> BackgroundCheck::start(sqlite3* snapshot, RowCheck check) {
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(snapshot, "main", &size, SQLITE_SERIALIZE_NOCOPY);
    if (!bytes || size <= 0)
        return nullptr;
    // Only the check's thread uses the view: it needs no lock around each call.
    SqliteDb view = openSqlite(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    // The view reads the snapshot's own block: read-only, never resized, never freed by it.
    if (sqlite3_deserialize(view.get(), "main", bytes, size, size, SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
        return nullptr;
    // A transaction of the snapshot's connection (its report indexes) keeps its changed pages to
    // itself until it ends, and it always ends by rolling back: the block stays as the view reads it.
    // (Building an index waits for the check, and may spill again: FileSnapshot::beginReportIndexes.)
    execSqlite(snapshot, QStringLiteral("PRAGMA cache_spill = OFF"));
    return std::unique_ptr<BackgroundCheck>(new BackgroundCheck(std::move(view), std::move(check)));
}

BackgroundCheck::BackgroundCheck(SqliteDb view, RowCheck check)
    : m_view(std::move(view)), m_thread([this, check = std::move(check)] { run(check); }) {}

BackgroundCheck::~BackgroundCheck() {
    {
        const std::lock_guard lock(m_mutex);
        if (m_view)
            sqlite3_interrupt(m_view.get());
    }
    m_thread.join();
}

void BackgroundCheck::run(const RowCheck& check) {
    std::exception_ptr error;
    try {
        check(m_view.get());
    } catch (...) {
        error = std::current_exception();
    }
    const std::lock_guard lock(m_mutex);
    m_view.reset(); // from now on nothing but the snapshot's own connection reads its block
    m_error = error;
    m_done = true;
    m_failed = error != nullptr;
    m_finished.notify_all();
}

bool BackgroundCheck::wait(const std::function<bool()>& stop) const {
    std::unique_lock lock(m_mutex);
    while (!m_done) {
        m_finished.wait_for(lock, std::chrono::milliseconds(20));
        if (!m_done && stop && stop())
            return false;
    }
    if (m_error)
        std::rethrow_exception(m_error);
    return true;
}

void BackgroundCheck::throwIfFailed() const {
    const std::lock_guard lock(m_mutex);
    if (m_done && m_error)
        std::rethrow_exception(m_error);
}

} // namespace yvo::db
