#pragma once
// A billing file opened for reading. The queries never run on the file itself: a source reads the
// file, briefly, into a private in-memory SQLite copy (a snapshot), and every query of one command runs
// on one snapshot. Native files are SQLite already and are copied page for page; Access/Jet files are
// converted by the reader program. A snapshot is read again only when the file changed.

#include "platform/db/BackgroundCheck.h"
#include "platform/db/Sqlite.h"
#include "platform/db/TableColumns.h"
#include "platform/io/FileStamp.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace yvo::db {

// The indexes a command's queries run with, which the source's owner names (for a billing file, the
// data layer: data/BillingSource.h). They live in the snapshot for the command's queries only: the
// file is never written.
enum class ReportIndexes {
    None,     // the snapshot as read
    IfInFile, // the file's own report indexes, when it has both, with INEXTB's statistics
    Built,    // as IfInFile, any missing index built in the snapshot first
};

// An index the report queries run fastest with: on table, its keys beginning with leading and holding
// covered too (so the query reads no row of the table), and the statement that builds it.
struct SnapshotIndex {
    QString table;
    QStringList leading;
    QStringList covered;
    QString create;
};

// The report indexes of a file, and the table whose statistics make SQLite's planner take them.
struct ReportIndexSet {
    std::vector<SnapshotIndex> indexes;
    QString statisticsTable;
};

// A private, read-only copy of the billing file as it was at one moment.
class FileSnapshot {
public:
    explicit FileSnapshot(SqliteDb database);
    ~FileSnapshot();
    FileSnapshot(const FileSnapshot&) = delete;
    FileSnapshot& operator=(const FileSnapshot&) = delete;

    // The indexes beginReportIndexes() puts in force; none unless set.
    void setReportIndexes(std::shared_ptr<const ReportIndexSet> indexes) {
        m_reportIndexes = std::move(indexes);
    }

    sqlite3* database() const { return m_database.get(); }

    // The billing file as stat() saw it in the state this copy holds; when that cannot be told (the
    // file changed during the read and again since), as it was before the read, so that the file
    // looks changed since, never the reverse.
    const io::FileStamp& fileStamp() const { return m_fileStamp; }
    void setFileStamp(io::FileStamp stamp) { m_fileStamp = std::move(stamp); }

    // Starts the check of every row (BackgroundCheck.h), on a thread of its own when the snapshot's
    // bytes can be shared with it, else here. Once, before the snapshot is handed out.
    void startRowCheck(const RowCheck& check);
    // Waits until the rows are checked and throws their check's DbError. stop is asked every few
    // milliseconds meanwhile; when it says so, returns false without waiting longer.
    bool waitChecked(const std::function<bool()>& stop = {}) const;
    // Throws the rows' check's DbError when it has failed already; never waits.
    void throwIfCheckFailed() const;
    // Set once the rows' check has failed; null when the rows were checked before the snapshot was
    // handed out.
    const std::atomic<bool>* rowCheckFailed() const { return m_rowCheck ? &m_rowCheck->failed() : nullptr; }

    // Columns that hold serial dates whatever their declared type; queries show them as dates.
    void addDateColumn(const QString& table, const QString& column);
    bool holdsDates(const QString& table, const QString& column) const;

    // Puts the report indexes in force, in a transaction of the snapshot's database that
    // endReportIndexes() rolls back. Returns whether it began one: not for None, nor while another
    // command's are in force, nor for IfInFile on a file without them, nor when building fails (the
    // queries then run as they would without). Neither changes the rows a query gives or their order.
    bool beginReportIndexes(ReportIndexes indexes) const;
    // The snapshot as read again.
    void endReportIndexes() const noexcept;

private:
    SqliteDb m_database;
    io::FileStamp m_fileStamp;
    std::shared_ptr<const ReportIndexSet> m_reportIndexes;
    QSet<QString> m_dateColumns; // "table.column", case-folded
    mutable std::mutex m_indexesMutex;
    mutable bool m_indexesInForce = false;
    std::unique_ptr<BackgroundCheck> m_rowCheck; // after m_database: it reads its bytes
};

class Source {
public:
    virtual ~Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    const QString& fileName() const { return m_fileName; }

    // What every fresh snapshot must pass before it is used, in two parts: the check runs at once
    // (the tables and columns, and what the snapshot must know of them) and returns the part that
    // reads every row, or null, which runs beside the command's first queries; a query's rows wait
    // for it (FileSnapshot::waitChecked). Both throw DbError with the user's message.
    using Check = std::function<RowCheck(FileSnapshot&)>;
    void setCheck(Check check) { m_check = std::move(check); }
    // The tables and columns the owner's queries and check read. A source that converts the file copies
    // only these (with none named, what its own options say); a native file is copied whole.
    void setTablesRead(TablesRead tables) { m_tablesRead = std::move(tables); }
    const TablesRead& tablesRead() const { return m_tablesRead; }
    // The report indexes every fresh snapshot is given.
    void setReportIndexes(ReportIndexSet indexes) {
        m_reportIndexes = std::make_shared<const ReportIndexSet>(std::move(indexes));
    }

    // The snapshot of the file as it is now: the last one while the file is unchanged, else a fresh
    // read that has passed the check's first part, its rows' check begun. Throws DbError.
    std::shared_ptr<const FileSnapshot> snapshot();
    // The database of the current snapshot, its rows checked (for tools and tests that read one table).
    sqlite3* database();

protected:
    explicit Source(QString fileName) : m_fileName(std::move(fileName)) {}

    // What tells one state of the file from another, read without opening it for long.
    virtual QByteArray stamp() const = 0;
    // The same told by stat() alone, which a preview compares with the file later (FileWatch.h).
    virtual io::FileStamp statStamp() const { return io::fileStamp(m_fileName); }
    // Reads the file into a fresh snapshot and sets readStamp to the stamp of the state it read.
    virtual std::unique_ptr<FileSnapshot> read(QByteArray& readStamp) = 0;

private:
    QString m_fileName;
    Check m_check;
    TablesRead m_tablesRead;
    std::shared_ptr<const ReportIndexSet> m_reportIndexes;
    std::shared_ptr<const FileSnapshot> m_current;
    QByteArray m_stamp; // of the state m_current was read from
};

enum class FileKind { Sqlite, Jet, Unknown };

// The kind of a file, from its first bytes. Throws DbError naming the file when it cannot be read.
FileKind detectFileKind(const QString& fileName);

// Opens the billing file as its kind asks, without reading it; throws DbError with a message naming
// the file when it is missing, a folder, unreadable, or neither kind.
std::unique_ptr<Source> openSource(const QString& fileName);

// A native (SQLite) or Access (Jet) file; neither reads the file before its first snapshot.
std::unique_ptr<Source> openSqliteSource(const QString& fileName);
std::unique_ptr<Source> openJetSource(const QString& fileName);

} // namespace yvo::db
