#pragma once
// How a query's open waits while its statement runs, set by the program's user interface.

#include <functional>

namespace yvo::db {

// How open() waits while its statement runs. The hook is given the work (reading the command's
// snapshot and stepping the statement into the result) and a way to stop it; it runs the work once,
// on any thread, and returns when the work has finished. interrupt may be called from the hook's
// thread at any time until then; the open then throws Cancelled. The work touches no object of the
// caller's thread but the query's connection, which the caller must leave alone meanwhile.
// Without a hook the work runs on the calling thread.
using WaitHook =
    std::function<void(const std::function<void()>& work, const std::function<void()>& interrupt)>;
// Installs hook (null: none) and returns the previous one.
WaitHook setWaitHook(WaitHook hook);

} // namespace yvo::db
