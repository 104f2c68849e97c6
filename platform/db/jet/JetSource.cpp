#include "platform/db/jet/JetSource.h"

#include "platform/db/DbError.h"
#include "platform/db/Sqlite.h"
#include "platform/io/Termination.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <ctime>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

namespace yvo::db {

namespace {

using yvo::db::SqliteDb;

// What tells one state of the file from another.
struct FileStamp {
    qint64 device = 0;
    qint64 inode = 0;
    qint64 size = 0;
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// A file whose time is this close to the moment its copy began may have been written again within
// the same tick of the file system's clock (a coarse clock, or seconds on some file systems), so an
// unchanged time does not prove unchanged bytes.
constexpr qint64 kRacyNanoseconds = 2'000'000'000;

qint64 coarseNowNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The last line the reader wrote to its error output, without its program-name prefix, in printable
// characters and of a readable length.
QString readerMessage(const QByteArray& errorOutput) {
    const QList<QByteArray> lines = errorOutput.trimmed().split('\n');
    QString line = QString::fromUtf8(lines.isEmpty() ? QByteArray() : lines.last()).trimmed();
    const QString prefix = QStringLiteral("yvo-jet-reader: ");
    if (line.startsWith(prefix))
        line.remove(0, prefix.size());
    for (QChar& c : line) {
        if (!c.isPrint())
            c = QLatin1Char('?');
    }
    constexpr int longest = 200;
    return line.size() > longest ? line.left(longest) + QStringLiteral("...") : line;
}

class JetSource final : public Source {
public:
    JetSource(const QString& fileName, JetReadOptions options)
        : Source(QFileInfo(fileName).absoluteFilePath()), m_options(std::move(options)) {}

protected:
    QByteArray stamp() const override {
        const FileStamp now = fileStamp();
        return QByteArray(reinterpret_cast<const char*>(&now), sizeof now);
    }

    // The file's bytes are first copied to a private file in one quick pass, and kept only when the
    // file is the same before and after (by its stamp, and for a file written a moment before, by its
    // bytes read again); the reader then takes its time over the private file. So a snapshot is always
    // one state of the file, and the file is never read for long.
    std::unique_ptr<FileSnapshot> read(QByteArray& readStamp) override {
        QTemporaryDir folder;
        if (!folder.isValid())
            fail(QStringLiteral("no temporary folder for the copy: %1").arg(folder.errorString()));
        const io::TemporaryPath folderOnSignal(folder.path());
        const QString bytesFile = folder.filePath(QStringLiteral("file.mdb"));
        const io::TemporaryPath bytesOnSignal(bytesFile);
        for (int attempt = 0; attempt < std::max(1, m_options.attempts); ++attempt) {
            // A copy takes a moment: let a burst of writes end before the next.
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50) * attempt);
            const FileStamp before = fileStamp();
            const qint64 began = coarseNowNanoseconds();
            copyFileBytes(bytesFile);
            if (m_options.afterCopy)
                m_options.afterCopy();
            if (fileStamp() != before)
                continue;
            const qint64 modified = before.seconds * 1'000'000'000 + before.nanoseconds;
            if (modified > began - kRacyNanoseconds && !sameBytes(bytesFile))
                continue;
            readStamp = QByteArray(reinterpret_cast<const char*>(&before), sizeof before);
            return std::make_unique<FileSnapshot>(readCopy(folder, bytesFile));
        }
        fail(QStringLiteral("it kept changing while it was read"));
    }

private:
    [[noreturn]] void fail(const QString& reason) const {
        throw DbError(
            QStringLiteral("%1 could not be read: %2").arg(QFileInfo(fileName()).fileName(), reason));
    }

    FileStamp fileStamp() const {
        struct stat info {};
        if (::stat(QFile::encodeName(fileName()).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            fail(QStringLiteral("the file does not exist or cannot be opened"));
        return {qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec),
                qint64(info.st_mtim.tv_nsec)};
    }

    static constexpr qint64 kChunk = qint64(1) << 20;

    void openForReading(QFile& file) const {
        file.setFileName(fileName());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            fail(QStringLiteral("the file does not exist or cannot be opened"));
    }

    // The file's bytes, in large reads, into the private file target.
    void copyFileBytes(const QString& target) const {
        QFile in;
        openForReading(in);
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("no temporary file for the copy: %1").arg(out.errorString()));
        QByteArray chunk(kChunk, Qt::Uninitialized);
        for (;;) {
            const qint64 got = in.read(chunk.data(), kChunk);
            if (got < 0)
                fail(QStringLiteral("the file cannot be read: %1").arg(in.errorString()));
            if (got == 0)
                break;
            if (out.write(chunk.constData(), got) != got)
                fail(QStringLiteral("no room for the copy: %1").arg(out.errorString()));
        }
        if (!out.flush())
            fail(QStringLiteral("no room for the copy: %1").arg(out.errorString()));
    }

    // Whether the file holds the bytes of the private copy now.
    bool sameBytes(const QString& copy) const {
        QFile in;
        openForReading(in);
        QFile kept(copy);
        if (!kept.open(QIODevice::ReadOnly) || kept.size() != in.size())
            return false;
        QByteArray a(kChunk, Qt::Uninitialized);
        QByteArray b(kChunk, Qt::Uninitialized);
        for (;;) {
            const qint64 got = in.read(a.data(), kChunk);
            if (got < 0 || kept.read(b.data(), kChunk) != got)
                return false;
            if (got == 0)
                return true;
            if (std::memcmp(a.constData(), b.constData(), std::size_t(got)) != 0)
                return false;
        }
    }

    const TablesRead& tables() const { return tablesRead().empty() ? m_options.tables : tablesRead(); }

    QString readerProgram() const {
        if (!m_options.readerProgram.isEmpty())
            return m_options.readerProgram;
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("yvo-jet-reader"));
    }

    // Runs the reader over the private copy of the file's bytes into an SQLite file and loads that
    // into memory.
    SqliteDb readCopy(const QTemporaryDir& folder, const QString& bytesFile) const {
        const QString copyFile = folder.filePath(QStringLiteral("copy.sqlite"));
        const io::TemporaryPath copyOnSignal(copyFile);
        runReader(bytesFile, copyFile);
        return loadCopy(copyFile);
    }

    void runReader(const QString& bytesFile, const QString& copyFile) const {
        QProcess reader;
        // libmdb reads these: an empty part of MDBPATH makes it loop for ever, the others change
        // its text encoding and debugging output.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"MDBPATH", "MDBICONV", "MDB_ICONV", "MDB_JET3_CHARSET", "MDBOPTS"})
            environment.remove(QString::fromLatin1(name));
        reader.setProcessEnvironment(environment);
        reader.setStandardOutputFile(QProcess::nullDevice());
        // Keep only the end of the error output: a damaged file can make libmdb warn on every row.
        QByteArray errorOutput;
        QObject::connect(&reader, &QProcess::readyReadStandardError, [&] {
            constexpr qsizetype kept = 4096;
            errorOutput += reader.readAllStandardError();
            if (errorOutput.size() > kept)
                errorOutput = errorOutput.right(kept);
        });
        QStringList arguments{QFileInfo(bytesFile).absoluteFilePath(),
                              QFileInfo(copyFile).absoluteFilePath()};
        for (const TableColumns& table : tables())
            arguments << (table.columns.isEmpty() ? table.table
                                                  : table.table + QLatin1Char(':') + table.columns.join(','));
        reader.start(readerProgram(), arguments);
        if (!reader.waitForStarted())
            fail(QStringLiteral("the reader program %1 cannot be started").arg(readerProgram()));
        if (!reader.waitForFinished(int(m_options.timeLimit.count()))) {
            reader.kill();
            reader.waitForFinished();
            fail(QStringLiteral("reading took longer than %1 seconds")
                     .arg(double(m_options.timeLimit.count()) / 1000));
        }
        errorOutput += reader.readAllStandardError();
        if (reader.exitStatus() == QProcess::CrashExit)
            fail(QStringLiteral("the reader stopped on a damaged file"));
        if (reader.exitCode() != 0) {
            const QString message = readerMessage(errorOutput);
            fail(message.isEmpty() ? QStringLiteral("the reader failed (exit code %1)").arg(reader.exitCode())
                                   : message);
        }
    }

    // The reader's copy, a file of ours that nothing else writes, read in one block of its own size
    // that becomes the in-memory database (a copy made page by page into memory grows its block by
    // doubling, and held up to twice the data at its peak). Its rows can so be checked beside the
    // command's first queries (BackgroundCheck.h).
    SqliteDb loadCopy(const QString& copyFile) const {
        QFile file(copyFile);
        if (!file.open(QIODevice::ReadOnly))
            damagedCopy(QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN)));
        SqliteDb memory = yvo::db::openSqlite(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE);
        if (const qint64 size = file.size(); size > 0) // an empty file is an empty database
            takeBytes(memory.get(), file, size);
        checkCopy(memory.get());
        yvo::db::execSqlite(memory.get(), QStringLiteral("PRAGMA query_only = ON"));
        return memory;
    }

    // The bytes of file become memory's database, which frees them.
    void takeBytes(sqlite3* memory, QFile& file, qint64 size) const {
        constexpr qint64 kHeaderSize = 100;
        const QByteArray head = file.peek(kHeaderSize);
        if (head.size() < kHeaderSize || !head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
            damagedCopy(QString::fromUtf8(sqlite3_errstr(SQLITE_NOTADB)));
        // The reader writes it without a journal; a log beside it would hold part of it.
        if (head.at(18) != 1 || head.at(19) != 1)
            damagedCopy(QStringLiteral("it is not a rollback-journal database"));
        auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(size)));
        if (!bytes)
            fail(QStringLiteral("the copy is too large to be read into memory"));
        for (qint64 done = 0; done < size;) {
            const qint64 got = file.read(reinterpret_cast<char*>(bytes) + done, size - done);
            if (got <= 0) {
                sqlite3_free(bytes);
                damagedCopy(file.errorString());
            }
            done += got;
        }
        // SQLite frees the bytes with the database, and even when it cannot take them.
        if (const int taken =
                sqlite3_deserialize(memory, "main", bytes, size, size,
                                    SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
            taken != SQLITE_OK)
            damagedCopy(QString::fromUtf8(sqlite3_errstr(taken)));
    }

    [[noreturn]] void damagedCopy(const QString& why) const {
        fail(QStringLiteral("the reader's copy is damaged (%1)").arg(why));
    }

    // The copy is whole and holds every table asked for.
    void checkCopy(sqlite3* copy) const {
        const auto firstRow = [&](sqlite3_stmt* statement) {
            const int rc = sqlite3_step(statement);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                damagedCopy(QString::fromUtf8(sqlite3_errmsg(copy)));
            return rc == SQLITE_ROW;
        };
        const yvo::db::SqliteStatement check =
            yvo::db::prepareSqlite(copy, QStringLiteral("PRAGMA quick_check"));
        if (!firstRow(check.get()) ||
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0))) != "ok")
            damagedCopy(QStringLiteral("integrity check failed"));
        const yvo::db::SqliteStatement find = yvo::db::prepareSqlite(
            copy,
            QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
        for (const TableColumns& table : tables()) {
            const QByteArray name = table.table.toUtf8();
            sqlite3_bind_text(find.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            if (!firstRow(find.get()))
                damagedCopy(QStringLiteral("table %1 is missing").arg(table.table));
            sqlite3_reset(find.get());
        }
    }

    JetReadOptions m_options;
};

} // namespace

std::unique_ptr<Source> openJetSource(const QString& fileName, const JetReadOptions& options) {
    auto source = std::make_unique<JetSource>(fileName, options);
    source->snapshot();
    return source;
}

std::unique_ptr<Source> openJetSource(const QString& fileName) {
    return std::make_unique<JetSource>(fileName, JetReadOptions());
}

} // namespace yvo::db
