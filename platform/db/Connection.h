#pragma once
// A connection to the billing file: a connection string whose "Data Source" names the file,
// a login-prompt flag (never honoured: the file has no password) and a connected flag.

#include "platform/db/Source.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace yvo::db {

struct SharedSource;

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    QString connectionString() const { return m_connectionString; }
    void setConnectionString(const QString& connectionString);

    bool loginPrompt() const { return m_loginPrompt; }
    void setLoginPrompt(bool prompt) { m_loginPrompt = prompt; }

    bool connected() const { return m_source != nullptr; }
    // Connecting opens the file named by "Data Source", prepares it (below) and reads its first
    // snapshot; throws DbError naming the file on failure, and stays unconnected then. Connections
    // to one file whose setups are the same function share its source and so its snapshots.
    // Disconnecting closes the file.
    void setConnected(bool connected);

    // What each file the connection opens is given before its first snapshot: the checks its
    // snapshots must pass and its report indexes (the data modules give the billing file's).
    using SourceSetup = std::function<void(Source&)>;
    void setSourceSetup(SourceSetup setup) { m_sourceSetup = std::move(setup); }

    // The open file, connecting first when needed.
    Source& source();
    // Connects to a file opened already (a tool or test that chose how to read it).
    void setSource(std::unique_ptr<Source> source);

    // The snapshot a query opened now runs on: inside a SnapshotScope the one it read at its first
    // query, else the file's current one (connecting first when needed). Throws DbError.
    std::shared_ptr<const FileSnapshot> snapshot();

    // The value of one setting of a connection string, by the connection-string rules:
    // names match ignoring case, values may be quoted with " or ' (a doubled quote inside stands
    // for one). Empty when the setting is absent.
    static QString settingValue(const QString& connectionString, const QString& name);
    // A value written so that settingValue() reads it back unchanged: as it is, unless it holds
    // ";", starts with a quote, or starts or ends with white space (a tab, a line break...), then quoted.
    static QString quoteValue(const QString& value);

Q_SIGNALS:
    // The file is about to be closed, or the connection destroyed: the queries over it close.
    void disconnecting();

private:
    friend class SnapshotScope;
    std::shared_ptr<const FileSnapshot> currentSnapshot();
    QString m_connectionString;
    bool m_loginPrompt = true;
    SourceSetup m_sourceSetup;
    std::shared_ptr<SharedSource> m_source;
    std::shared_ptr<const FileSnapshot> m_held; // by the innermost SnapshotScope, once read
    int m_scopes = 0;
    ReportIndexes m_indexes = ReportIndexes::None; // the innermost scope's
    std::shared_ptr<const FileSnapshot> m_indexed; // whose indexes the innermost scope put in force
};

// One command's read of the billing file: while it lives, every query opened on the connection runs
// on one snapshot, read (when the file changed) as its first query opens, so a report and its totals
// line always agree. With indexes, the report indexes are put in force on that snapshot at its first
// query, for the command's queries, and the snapshot is as read again when the scope ends. A command
// nested in it that asks for indexes sees them too; one that asks for none ends them, so that it reads
// the snapshot as read. Scopes nest (a command started from another's preview reads its own);
// the outer one's comes back after.
class SnapshotScope {
public:
    explicit SnapshotScope(Connection& connection, ReportIndexes indexes = ReportIndexes::None);
    // A scope whose queries run on a snapshot read earlier (by a command whose report they follow
    // up, so the figures agree even when the file has changed since); null reads as above.
    SnapshotScope(Connection& connection, std::shared_ptr<const FileSnapshot> snapshot,
                  ReportIndexes indexes = ReportIndexes::None);
    ~SnapshotScope();
    SnapshotScope(const SnapshotScope&) = delete;
    SnapshotScope& operator=(const SnapshotScope&) = delete;

private:
    QPointer<Connection> m_connection;
    std::shared_ptr<const FileSnapshot> m_outer;
    ReportIndexes m_outerIndexes;
    std::shared_ptr<const FileSnapshot> m_outerIndexed;
};

} // namespace yvo::db
