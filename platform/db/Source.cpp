#include "platform/db/Source.h"

#include "platform/db/BillingCheck.h"
#include "platform/db/DbError.h"
#include "platform/db/NativeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

    std::unique_ptr<FileSnapshot> read(QByteArray& readStamp) override {
        return std::make_unique<FileSnapshot>(copyNativeFile(fileName(), readStamp));
    }
};

} // namespace

void FileSnapshot::addDateColumn(const QString& table, const QString& column) {
    m_dateColumns.insert(columnKey(table, column));
}

bool FileSnapshot::holdsDates(const QString& table, const QString& column) const {
    return !m_dateColumns.isEmpty() && m_dateColumns.contains(columnKey(table, column));
}

std::shared_ptr<const FileSnapshot> Source::snapshot() {
    if (m_current && stamp() == m_stamp)
        return m_current;
    QByteArray readStamp;
    std::unique_ptr<FileSnapshot> fresh = read(readStamp);
    if (m_check)
        m_check(*fresh);
    m_current = std::move(fresh);
    m_stamp = readStamp;
    return m_current;
}

FileKind detectFileKind(const QString& fileName) {
    const QString shown = QDir::toNativeSeparators(fileName);
    QFileInfo info(fileName);
    if (!info.exists())
        throw DbError(QStringLiteral("Could not find file '%1'").arg(shown));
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
    source->setCheck([fileName](FileSnapshot& snapshot) { checkBillingSnapshot(snapshot, fileName); });
    source->snapshot();
    return source;
}

} // namespace yvo::db
