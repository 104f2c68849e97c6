/*
 * Keeps one process-wide wait hook and sends work through it when one is installed and SQLite is
 * thread-safe.
 */
#include "platform/db/Interruption.h"

#include <utility>

namespace yvo::db {

namespace {

WaitHook& installedWaitHook() {
    static WaitHook hook;
    return hook;
}

} // namespace

void runWaiting(const std::function<void()>& work, const std::function<void()>& interrupt) {
    // sqlite3_threadsafe returns 0 for a build without mutexes.
    if (installedWaitHook() && sqlite3_threadsafe())
        installedWaitHook()(work, interrupt);
    else
        work();
}

// The previous hook is returned so a caller can reinstall it.
WaitHook setWaitHook(WaitHook hook) {
    return std::exchange(installedWaitHook(), std::move(hook));
}

} // namespace yvo::db
