#include "platform/db/Source.h"

#include "platform/db/DbError.h"
#include "platform/db/NativeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>
#include <vector>

namespace yvo::db {

namespace {

QString columnKey(const QString& table, const QString& column) {
    return (table + QLatin1Char('.') + column).toCaseFolded();
}

// A native billing file: an SQLite database, copied into memory page for page (NativeFile.h).
class SqliteSource final : public Source {
public:
    explicit SqliteSource(const QString& fileName) : Source(fileName) {}

protected:
    QByteArray stamp() const override { return nativeFileStamp(fileName()); }
    io::FileStamp statStamp() const override { return io::fileStamp(fileName(), QStringLiteral("-wal")); }

    std::unique_ptr<FileSnapshot> read(QByteArray& readStamp) override {
        return std::make_unique<FileSnapshot>(copyNativeFile(fileName(), readStamp));
    }
};

QStringList indexColumns(sqlite3* db, const QByteArray& index) {
    const SqliteStatement info =
        prepareSqlite(db, QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"));
    sqlite3_bind_text(info.get(), 1, index.constData(), int(index.size()), SQLITE_TRANSIENT);
    QStringList columns;
    while (checkSqlite(db, sqlite3_step(info.get()), QStringLiteral("index columns")) == SQLITE_ROW)
        columns.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0)))
                           .toCaseFolded());
    return columns;
}

// Whether the database has a whole (not partial) index of this shape; names match ignoring case.
bool hasIndex(sqlite3* db, const SnapshotIndex& wanted) {
    const SqliteStatement list =
        prepareSqlite(db, QStringLiteral("SELECT name FROM pragma_index_list(?1) WHERE partial = 0"));
    const QByteArray table = wanted.table.toUtf8();
    sqlite3_bind_text(list.get(), 1, table.constData(), int(table.size()), SQLITE_STATIC);
    while (checkSqlite(db, sqlite3_step(list.get()), QStringLiteral("index list")) == SQLITE_ROW) {
        const QStringList columns =
            indexColumns(db, reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0)));
        bool fits = columns.size() >= wanted.leading.size();
        for (qsizetype i = 0; fits && i < wanted.leading.size(); ++i)
            fits = columns.at(i) == wanted.leading.at(i).toCaseFolded();
        for (const QString& column : wanted.covered)
            fits = fits && columns.contains(column.toCaseFolded());
        if (fits)
            return true;
    }
    return false;
}

} // namespace

FileSnapshot::FileSnapshot(SqliteDb database) : m_database(std::move(database)) {}

FileSnapshot::~FileSnapshot() = default;

void FileSnapshot::startRowCheck(const RowCheck& check) {
    if (!check)
        return;
    m_rowCheck = BackgroundCheck::start(m_database.get(), check);
    if (!m_rowCheck)
        check(m_database.get());
}

bool FileSnapshot::waitChecked(const std::function<bool()>& stop) const {
    return !m_rowCheck || m_rowCheck->wait(stop);
}

void FileSnapshot::throwIfCheckFailed() const {
    if (m_rowCheck)
        m_rowCheck->throwIfFailed();
}

void FileSnapshot::addDateColumn(const QString& table, const QString& column) {
    m_dateColumns.insert(columnKey(table, column));
}

bool FileSnapshot::holdsDates(const QString& table, const QString& column) const {
    return !m_dateColumns.isEmpty() && m_dateColumns.contains(columnKey(table, column));
}

bool FileSnapshot::beginReportIndexes(ReportIndexes indexes) const {
    if (indexes == ReportIndexes::None || !m_reportIndexes)
        return false;
    const std::lock_guard lock(m_indexesMutex);
    if (m_indexesInForce)
        return false;
    sqlite3* db = m_database.get();
    try {
        std::vector<const SnapshotIndex*> missing;
        for (const SnapshotIndex& index : m_reportIndexes->indexes)
            if (!hasIndex(db, index))
                missing.push_back(&index);
        if (!missing.empty() && indexes == ReportIndexes::IfInFile)
            return false;
        // Building an index writes more pages than a cache holds: it waits until the rows' check no
        // longer reads the snapshot's block, and then lets SQLite spill them into it (which may move it).
        if (!missing.empty()) {
            waitChecked();
            execSqlite(db, QStringLiteral("PRAGMA cache_spill = ON"));
        }
        execSqlite(db, QStringLiteral("BEGIN"));
        m_indexesInForce = true;
        execSqlite(db, QStringLiteral("PRAGMA query_only = OFF"));
        for (const SnapshotIndex* index : missing)
            execSqlite(db, index->create);
        if (!m_reportIndexes->statisticsTable.isEmpty())
            execSqlite(db, QStringLiteral("ANALYZE ") + quoteIdentifier(m_reportIndexes->statisticsTable));
        execSqlite(db, QStringLiteral("PRAGMA query_only = ON"));
    } catch (const DbError&) {
        // Only an aid to speed: the command's queries run on the snapshot as read.
        if (m_indexesInForce) {
            m_indexesInForce = false;
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "PRAGMA query_only = ON", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

void FileSnapshot::endReportIndexes() const noexcept {
    const std::lock_guard lock(m_indexesMutex);
    if (!m_indexesInForce)
        return;
    m_indexesInForce = false;
    sqlite3_exec(m_database.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

std::shared_ptr<const FileSnapshot> Source::snapshot() {
    // A file put in place of the last one with the same size and time is read again too, so the
    // stamp a report keeps is of the file it read.
    if (m_current && stamp() == m_stamp && statStamp() == m_current->fileStamp())
        return m_current;
    // The file changed: its last state is let go before the new one is read, so that two copies of
    // a large file are not held at once (unless a report still holds the last one).
    m_current.reset();
    QByteArray readStamp;
    io::FileStamp fileStamp = statStamp();
    std::unique_ptr<FileSnapshot> fresh = read(readStamp);
    // A file that changed during the read (and was read again) is stamped as it is now when that is
    // the state read; otherwise the stamp from before marks it as changed since.
    if (io::FileStamp after = statStamp(); after != fileStamp && stamp() == readStamp)
        fileStamp = std::move(after);
    fresh->setFileStamp(std::move(fileStamp));
    fresh->setReportIndexes(m_reportIndexes);
    if (m_check)
        fresh->startRowCheck(m_check(*fresh));
    m_current = std::move(fresh);
    m_stamp = readStamp;
    return m_current;
}

FileKind detectFileKind(const QString& fileName) {
    const QString shown = QDir::toNativeSeparators(fileName);
    QFileInfo info(fileName);
    // Says where the file is looked for and how to get it there: the program reads only that place.
    if (!info.exists())
        throw DbError(QStringLiteral("Could not find file '%1'.\nThe billing file is read from that place: "
                                     "put it in %2, or a link to it named %3.")
                          .arg(shown, QDir::toNativeSeparators(info.absolutePath()), info.fileName()));
    if (info.isDir())
        throw DbError(QStringLiteral("'%1' is a folder, not a billing database file").arg(shown));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Cannot read file '%1': %2").arg(shown, file.errorString()));
    const QByteArray head = file.read(32);
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return FileKind::Sqlite;
    // Jet 3, Jet 4 and ACE files carry their engine's name at offset 4.
    const QByteArray engine = head.mid(4, 15);
    if (engine == QByteArrayLiteral("Standard Jet DB") || engine == QByteArrayLiteral("Standard ACE DB"))
        return FileKind::Jet;
    return FileKind::Unknown;
}

sqlite3* Source::database() {
    const std::shared_ptr<const FileSnapshot> current = snapshot();
    current->waitChecked();
    return current->database();
}

std::unique_ptr<Source> openSqliteSource(const QString& fileName) {
    return std::make_unique<SqliteSource>(fileName);
}

std::unique_ptr<Source> openSource(const QString& fileName) {
    std::unique_ptr<Source> source;
    switch (detectFileKind(fileName)) {
    case FileKind::Sqlite:
        source = openSqliteSource(fileName);
        break;
    case FileKind::Jet:
        source = openJetSource(fileName);
        break;
    case FileKind::Unknown:
        throw DbError(QStringLiteral("%1 is not a billing database").arg(QDir::toNativeSeparators(fileName)));
    }
    return source;
}

} // namespace yvo::db
