#include "platform/db/Connection.h"

#include "platform/db/DbError.h"
#include "platform/db/Source.h"
#include "platform/io/OutputTarget.h"

#include <QFileInfo>
#include <map>
#include <mutex>
#include <utility>

namespace yvo::db {

namespace {

struct Setting {
    QString name;
    QString value;
};

// Splits a connection string into its settings: "name=value" joined by ";", where a value may be
// quoted with " or ' and a doubled quote inside stands for one.
QList<Setting> parseSettings(const QString& text) {
    QList<Setting> settings;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) { // a setting without a value
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        Setting setting{text.mid(i, eq - i).trimmed(), {}};
        i = eq + 1;
        while (i < n && text.at(i) == QLatin1Char(' '))
            ++i;
        if (i < n && (text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('\''))) {
            const QChar quote = text.at(i++);
            while (i < n) {
                if (text.at(i) == quote) {
                    if (i + 1 < n && text.at(i + 1) == quote) {
                        setting.value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                setting.value += text.at(i++);
            }
            const qsizetype end = text.indexOf(QLatin1Char(';'), i);
            i = end < 0 ? n : end + 1;
        } else {
            const qsizetype end = text.indexOf(QLatin1Char(';'), i);
            setting.value = text.mid(i, (end < 0 ? n : end) - i).trimmed();
            i = end < 0 ? n : end + 1;
        }
        settings.append(setting);
    }
    return settings;
}

using SetupFunction = void (*)(Source&);

// The sources open now, by file and setup: connections to one file with the same setup share one
// source, so that the file is read into one snapshot (as large as the file) for all of them, not one
// per data module. Only a setup that is a plain function can be told equal to another.
std::mutex& sharedSourcesMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<std::pair<QString, SetupFunction>, std::weak_ptr<SharedSource>>& sharedSources() {
    static std::map<std::pair<QString, SetupFunction>, std::weak_ptr<SharedSource>> sources;
    return sources;
}

} // namespace

// A source, and the lock each connection that shares it reads its snapshot under.
struct SharedSource {
    std::mutex mutex;
    std::unique_ptr<Source> source;
};

Connection::Connection(QObject* parent) : QObject(parent) {}

Connection::~Connection() {
    Q_EMIT disconnecting();
}

void Connection::setConnectionString(const QString& connectionString) {
    m_connectionString = connectionString;
}

void Connection::setConnected(bool connected) {
    if (!connected) {
        Q_EMIT disconnecting();
        m_held.reset();
        m_source.reset();
        return;
    }
    if (m_source)
        return;
    const QString file = settingValue(m_connectionString, QStringLiteral("Data Source"));
    if (file.isEmpty())
        throw DbError(QStringLiteral("The connection names no billing database (no Data Source)"));
    // A link is followed, so that messages and the change checks name the file itself.
    const QFileInfo info(file);
    io::protectBillingFile(file); // no output may be written over it from now on
    const QString path = info.isSymLink() && info.exists() ? info.canonicalFilePath() : file;
    const SetupFunction* setup = m_sourceSetup ? m_sourceSetup.target<SetupFunction>() : nullptr;
    const bool shareable = !m_sourceSetup || setup;
    const std::pair<QString, SetupFunction> key(QFileInfo(path).absoluteFilePath(), setup ? *setup : nullptr);
    std::shared_ptr<SharedSource> found;
    if (shareable) {
        const std::lock_guard lock(sharedSourcesMutex());
        const auto it = sharedSources().find(key);
        if (it != sharedSources().end())
            found = it->second.lock();
    }
    if (found) {
        {
            // As with a source of its own: the file as it is now, checked.
            const std::lock_guard lock(found->mutex);
            found->source->snapshot();
        }
        m_source = std::move(found);
        return;
    }
    std::unique_ptr<Source> source = openSource(path);
    if (m_sourceSetup)
        m_sourceSetup(*source);
    source->snapshot();
    auto shared = std::make_shared<SharedSource>();
    shared->source = std::move(source);
    if (shareable) {
        const std::lock_guard lock(sharedSourcesMutex());
        auto& entries = sharedSources();
        for (auto it = entries.begin(); it != entries.end();)
            it = it->second.expired() ? entries.erase(it) : std::next(it);
        entries[key] = shared;
    }
    m_source = std::move(shared);
}

void Connection::setSource(std::unique_ptr<Source> source) {
    setConnected(false);
    m_source = std::make_shared<SharedSource>();
    m_source->source = std::move(source);
}

Source& Connection::source() {
    setConnected(true);
    return *m_source->source;
}

std::shared_ptr<const FileSnapshot> Connection::currentSnapshot() {
    setConnected(true);
    const std::lock_guard lock(m_source->mutex);
    return m_source->source->snapshot();
}

std::shared_ptr<const FileSnapshot> Connection::snapshot() {
    if (m_scopes == 0)
        return currentSnapshot();
    if (!m_held || !m_source)
        m_held = currentSnapshot();
    if (m_held->beginReportIndexes(m_indexes))
        m_indexed = m_held;
    else if (m_indexes == ReportIndexes::None)
        // An outer command's indexes, still in force while its preview is open: its queries have
        // read their rows, and this command reads the snapshot as read (its row orders with it).
        m_held->endReportIndexes();
    return m_held;
}

SnapshotScope::SnapshotScope(Connection& connection, ReportIndexes indexes)
    : m_connection(&connection), m_outer(std::exchange(connection.m_held, nullptr)),
      m_outerIndexes(std::exchange(connection.m_indexes, indexes)),
      m_outerIndexed(std::exchange(connection.m_indexed, nullptr)) {
    ++connection.m_scopes;
}

SnapshotScope::SnapshotScope(Connection& connection, std::shared_ptr<const FileSnapshot> snapshot,
                             ReportIndexes indexes)
    : SnapshotScope(connection, indexes) {
    connection.m_held = std::move(snapshot);
}

SnapshotScope::~SnapshotScope() {
    if (m_connection) {
        --m_connection->m_scopes;
        if (const auto indexed = std::exchange(m_connection->m_indexed, std::move(m_outerIndexed)))
            indexed->endReportIndexes();
        m_connection->m_indexes = m_outerIndexes;
        m_connection->m_held = std::move(m_outer);
    }
}

QString Connection::settingValue(const QString& connectionString, const QString& name) {
    QString value;
    for (const Setting& setting : parseSettings(connectionString))
        if (setting.name.compare(name, Qt::CaseInsensitive) == 0)
            value = setting.value; // the last one wins, as with repeated settings
    return value;
}

QString Connection::quoteValue(const QString& value) {
    const bool needsQuotes = value.contains(QLatin1Char(';')) || value.startsWith(QLatin1Char('"')) ||
                             value.startsWith(QLatin1Char('\'')) || value.trimmed() != value;
    if (!needsQuotes)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace yvo::db
