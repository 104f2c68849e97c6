#include "platform/db/NativeFile.h"

#include "platform/db/DbError.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <chrono>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

namespace yvo::db {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLockWait{5000};
constexpr int kAttempts = 5; // copies tried while an unlocked file keeps changing under the copy
constexpr int kHeaderSize = 100;

Clock::time_point& budgetEnd() {
    static Clock::time_point end = Clock::time_point::max();
    return end;
}

// --- A file layer that only reads -------------------------------------------------------------
// SQLite's own file layer with every open made read-only and without creating, and no delete: so
// no -wal, -shm or -journal is ever created, written or removed beside the billing file by us.

int readOnlyOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    if (!name) // a temporary file: the copying connection never needs one
        return SQLITE_CANTOPEN;
    auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
    flags &=
        ~(SQLITE_OPEN_CREATE | SQLITE_OPEN_READWRITE | SQLITE_OPEN_DELETEONCLOSE | SQLITE_OPEN_EXCLUSIVE);
    return base->xOpen(base, name, file, flags | SQLITE_OPEN_READONLY, outFlags);
}

int readOnlyDelete(sqlite3_vfs*, const char*, int) {
    return SQLITE_IOERR_DELETE;
}

const char* readOnlyVfs() {
    static const char* const name = [] {
        static sqlite3_vfs vfs = *sqlite3_vfs_find(nullptr);
        vfs.pAppData = sqlite3_vfs_find(nullptr);
        vfs.zName = "yvo-read-only";
        vfs.xOpen = readOnlyOpen;
        vfs.xDelete = readOnlyDelete;
        vfs.pNext = nullptr;
        sqlite3_vfs_register(&vfs, 0);
        return vfs.zName;
    }();
    return name;
}

QString shownName(const QString& fileName) {
    return QFileInfo(fileName).fileName();
}

[[noreturn]] void damaged(const QString& fileName, const QString& why) {
    throw DbError(QStringLiteral("%1 is damaged: %2").arg(shownName(fileName), why));
}

// The file is held by its writer: a moment later it may not be.
class FileInUse : public DbError {
public:
    using DbError::DbError;
};

[[noreturn]] void locked(const QString& fileName) {
    throw FileInUse(QStringLiteral("%1 is in use by the program that writes it and could not be read; "
                                   "try again in a moment")
                        .arg(shownName(fileName)));
}

// Turns an error of the copying connection into the user's message.
[[noreturn]] void failRead(const QString& fileName, sqlite3* db, int rc) {
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY: // a hot journal only the writer may roll back
        locked(fileName);
    case SQLITE_NOTADB:
        throw DbError(QStringLiteral("%1 is not a billing database").arg(shownName(fileName)));
    case SQLITE_CORRUPT:
        damaged(fileName, QString::fromUtf8(sqlite3_errmsg(db)));
    case SQLITE_NOMEM:
        throw DbError(QStringLiteral("%1 is too large to be read into memory").arg(shownName(fileName)));
    default:
        throw DbError(QStringLiteral("%1 could not be read: %2")
                          .arg(shownName(fileName), QString::fromUtf8(sqlite3_errmsg(db))));
    }
}

// A read-only connection to the file through the read-only file layer; parameters is the URI's query.
SqliteDb openFile(const QString& fileName, const char* parameters) {
    const QByteArray uri =
        "file:" + QUrl::toPercentEncoding(QFileInfo(fileName).absoluteFilePath(), "/") + "?" + parameters;
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, readOnlyVfs());
    SqliteDb db(raw);
    if (rc != SQLITE_OK)
        failRead(fileName, raw, rc);
    sqlite3_extended_result_codes(raw, 1);
    // A closing connection never checkpoints: it could not, and must not try to lock for it.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return db;
}

sqlite3_file* mainFile(sqlite3* db) {
    sqlite3_file* file = nullptr;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    return file;
}

struct Head {
    sqlite3_int64 size = 0;
    QByteArray bytes; // the first 100 bytes, or fewer in a short file
};

// The size and the header of the open file, read through SQLite's own handle (a second handle of
// ours, once closed, would drop the locks of any SQLite connection of this process on the file).
Head readHead(sqlite3* db, const QString& fileName) {
    sqlite3_file* file = mainFile(db);
    Head head;
    if (!file || !file->pMethods || file->pMethods->xFileSize(file, &head.size) != SQLITE_OK)
        throw DbError(QStringLiteral("%1 could not be read").arg(shownName(fileName)));
    head.bytes.resize(int(std::min<sqlite3_int64>(head.size, kHeaderSize)));
    if (!head.bytes.isEmpty() &&
        file->pMethods->xRead(file, head.bytes.data(), int(head.bytes.size()), 0) != SQLITE_OK)
        throw DbError(QStringLiteral("%1 could not be read").arg(shownName(fileName)));
    return head;
}

quint32 bigEndian32(const QByteArray& bytes, int offset) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + offset);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// The file's length must be what its header says: page count times page size (or a whole number of
// pages when the header's count is not valid, as files of old writers have it).
void checkLength(const Head& head, const QString& fileName) {
    if (head.size < kHeaderSize || !head.bytes.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        throw DbError(QStringLiteral("%1 is not a billing database").arg(shownName(fileName)));
    const auto* p = reinterpret_cast<const unsigned char*>(head.bytes.constData());
    const quint32 pageSize = p[16] == 0 && p[17] == 1 ? 65536 : (quint32(p[16]) << 8) | p[17];
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        damaged(fileName, QStringLiteral("its header gives no valid page size"));
    const quint32 pages = bigEndian32(head.bytes, 28);
    const bool countValid = pages != 0 && bigEndian32(head.bytes, 24) == bigEndian32(head.bytes, 92);
    if (countValid && head.size != sqlite3_int64(pages) * pageSize)
        damaged(fileName, QStringLiteral("it is %1 bytes long, but its header says %2 pages of %3 bytes")
                              .arg(head.size)
                              .arg(pages)
                              .arg(pageSize));
    if (!countValid && head.size % pageSize != 0)
        damaged(fileName, QStringLiteral("it is %1 bytes long, not a whole number of %2-byte pages")
                              .arg(head.size)
                              .arg(pageSize));
}

// The whole database of an open read transaction on source, copied into memory page by page. Its
// pages do not lie in one block, so its rows are checked before it is handed out (BackgroundCheck.h).
SqliteDb copyToMemory(sqlite3* source, const QString& fileName) {
    SqliteDb memory = openSqlite(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE);
    sqlite3_backup* backup = sqlite3_backup_init(memory.get(), "main", source, "main");
    if (!backup)
        failRead(fileName, memory.get(), sqlite3_errcode(memory.get()));
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE)
        failRead(fileName, source, stepped);
    if (finished != SQLITE_OK)
        failRead(fileName, memory.get(), finished);
    execSqlite(memory.get(), QStringLiteral("PRAGMA query_only = ON"));
    return memory;
}

int step(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// A rollback-journal file under the read transaction of db: its bytes are the whole database, read
// in a few large reads (the shared lock lasts only as long as those), then the transaction ends and
// the bytes become an in-memory database.
SqliteDb copyBytes(sqlite3* db, const Head& head, const QString& fileName) {
    sqlite3_file* file = mainFile(db);
    auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(head.size)));
    if (!bytes)
        failRead(fileName, db, SQLITE_NOMEM);
    constexpr sqlite3_int64 kChunk = 1 << 28;
    for (sqlite3_int64 offset = 0; offset < head.size; offset += kChunk) {
        const int amount = int(std::min(kChunk, head.size - offset));
        if (const int rc = file->pMethods->xRead(file, bytes + offset, amount, offset); rc != SQLITE_OK) {
            sqlite3_free(bytes);
            failRead(fileName, db, rc);
        }
    }
    step(db, "COMMIT");
    SqliteDb memory = openSqlite(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE);
    const int rc = sqlite3_deserialize(memory.get(), "main", bytes, head.size, head.size,
                                       SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    if (rc != SQLITE_OK) // the bytes are freed by SQLite even then
        failRead(fileName, memory.get(), rc);
    execSqlite(memory.get(), QStringLiteral("PRAGMA query_only = ON"));
    return memory;
}

bool walFileExists(const QString& fileName) {
    return QFileInfo::exists(fileName + QStringLiteral("-wal"));
}

// Copies under SQLite's locking: a read transaction from the first read to the end of the copy.
// Returns null when the file is in WAL mode and has no -wal file (then nothing is locked).
SqliteDb copyLocked(const QString& fileName) {
    const SqliteDb file = openFile(fileName, "mode=ro&readonly_shm=1");
    sqlite3_busy_timeout(file.get(), int(lockWait().count()));
    int rc = step(file.get(), "BEGIN");
    if (rc == SQLITE_OK)
        rc = step(file.get(), "SELECT count(*) FROM sqlite_schema");
    if (rc != SQLITE_OK) {
        if ((rc & 0xff) == SQLITE_CANTOPEN) {
            // A WAL-mode file without its -wal: the read-only layer refused to create one.
            if (!walFileExists(fileName))
                return {};
            // A -wal without its -shm: the writer holds the file in exclusive mode.
            locked(fileName);
        }
        failRead(fileName, file.get(), rc);
    }
    const Head head = readHead(file.get(), fileName);
    if (head.bytes.size() > 18 &&
        head.bytes.at(18) == 1) { // rollback journal: the file is the whole database
        checkLength(head, fileName);
        return copyBytes(file.get(), head, fileName);
    }
    SqliteDb copy = copyToMemory(file.get(), fileName);
    step(file.get(), "COMMIT");
    return copy;
}

// Copies a WAL-mode file that no writer has open as an unchanging file: no lock, no side file.
SqliteDb copyUnlocked(const QString& fileName) {
    const SqliteDb file = openFile(fileName, "mode=ro&immutable=1");
    checkLength(readHead(file.get(), fileName), fileName);
    return copyToMemory(file.get(), fileName);
}

void appendStat(QByteArray& stamp, const QString& fileName) {
    struct stat info {};
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0) {
        stamp += '-';
        return;
    }
    const qint64 values[] = {qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size),
                             qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)};
    stamp.append(reinterpret_cast<const char*>(values), sizeof values);
}

} // namespace

std::chrono::milliseconds lockWait() {
    const Clock::time_point end = budgetEnd();
    if (end == Clock::time_point::max())
        return kLockWait;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), kLockWait);
}

LockWaitBudget::LockWaitBudget(std::chrono::milliseconds total) : m_previous(budgetEnd()) {
    budgetEnd() = std::min(m_previous, Clock::now() + total);
}

LockWaitBudget::~LockWaitBudget() {
    budgetEnd() = m_previous;
}

QByteArray nativeFileStamp(const QString& fileName) {
    QByteArray stamp;
    appendStat(stamp, fileName);
    {
        const SqliteDb file = openFile(fileName, "mode=ro&readonly_shm=1");
        stamp += readHead(file.get(), fileName).bytes.left(32); // the change counter and the journal mode
    }
    const QString wal = fileName + QStringLiteral("-wal");
    appendStat(stamp, wal);
    QFile walFile(wal);
    if (walFile.open(QIODevice::ReadOnly))
        stamp += walFile.read(32); // a restarted log has new salts
    return stamp;
}

// copyLocked, tried again while the lock wait lasts: a reader of a file in WAL mode meets the
// writer's busy moments (a checkpoint, the shared index being rebuilt) outside SQLite's busy wait.
SqliteDb copyLockedWaiting(const QString& fileName) {
    const Clock::time_point end = Clock::now() + lockWait();
    for (;;) {
        try {
            return copyLocked(fileName);
        } catch (const FileInUse&) {
            if (Clock::now() >= end)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

SqliteDb copyNativeFile(const QString& fileName, QByteArray& readStamp) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QByteArray before = nativeFileStamp(fileName);
        if (SqliteDb copy = copyLockedWaiting(fileName)) {
            // A stamp taken before the lock may be older than the state copied: at worst the next
            // command copies again.
            readStamp = before;
            return copy;
        }
        SqliteDb copy = copyUnlocked(fileName);
        if (nativeFileStamp(fileName) == before) {
            readStamp = before;
            return copy;
        }
    }
    throw DbError(
        QStringLiteral("%1 kept changing while it was read; try again in a moment").arg(shownName(fileName)));
}

} // namespace yvo::db
