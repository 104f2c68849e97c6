#pragma once
// Reading a native billing file (an SQLite database that another program writes) without disturbing
// it. The file is opened read-only through a file layer that never creates, writes or deletes a file,
// and is copied into memory in one read transaction:
// - rollback-journal mode: the file's bytes are the whole database; they are read in a few large
//   reads under the shared lock, which is the longest the writer can wait for us;
// - WAL mode with the writer's -wal and -shm present: SQLite's backup copies the database as the
//   -wal and the file hold it, the -shm read-only, and never holds up the writer;
// - WAL mode with no -wal (no writer has the file open): the file holds the whole database; it is
//   copied as an unchanging file (no locks, no side files) and the copy is kept only when the file's
//   stamp is the same before and after.

#include "platform/db/Sqlite.h"

#include <QByteArray>
#include <QString>
#include <chrono>

namespace yvo::db {

// What tells one state of a native file from another: its size, time, change counter, and the
// writer's -wal file (size, time, header). Throws DbError when the file cannot be read.
QByteArray nativeFileStamp(const QString& fileName);

// Copies the file into a private in-memory database and sets readStamp to the stamp of the state
// copied. A file whose length is not its header's page count times its page size is refused as
// damaged. Waits for the writer's lock at most lockWait(); throws DbError with the user's message.
SqliteDb copyNativeFile(const QString& fileName, QByteArray& readStamp);

// How long a read may wait for the writer's lock: five seconds, or less while a LockWaitBudget
// is in force.
std::chrono::milliseconds lockWait();

// Every read made while this lives shares one wait of at most total (start-up uses it, so a file
// the writer keeps locked costs a few seconds in all, not a few for each module).
class LockWaitBudget {
public:
    explicit LockWaitBudget(std::chrono::milliseconds total);
    ~LockWaitBudget();
    LockWaitBudget(const LockWaitBudget&) = delete;
    LockWaitBudget& operator=(const LockWaitBudget&) = delete;

private:
    std::chrono::steady_clock::time_point m_previous;
};

} // namespace yvo::db
