#include "platform/io/FileWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <sys/vfs.h>

namespace yvo::io {

namespace {

// statfs() f_type values of file systems served by another machine.
constexpr unsigned long kNetworkFileSystems[] = {
    0x6969,     // NFS
    0x517B,     // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x65735546, // FUSE (sshfs and other user-space mounts)
    0x01021997, // 9P
    0x00C36400, // Ceph
    0x5346414F, // AFS
    0x73757245, // Coda
    0x564C,     // NCP
};

} // namespace

FileWatch::FileWatch(FileStamp recorded, QObject* parent)
    : QObject(parent), m_recorded(std::move(recorded)), m_watcher(new QFileSystemWatcher(this)),
      m_poll(new QTimer(this)) {
    if (m_recorded.isNull())
        return;
    m_poll->setInterval(kPollInterval);
    connect(m_poll, &QTimer::timeout, this, &FileWatch::check);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::check);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::check);
    watchPaths();
    if (onNetworkFileSystem(m_recorded.file))
        m_poll->start();
    // A change between the read and now has no notice of its own.
    QTimer::singleShot(0, this, &FileWatch::check);
}

FileWatch::~FileWatch() = default;

bool FileWatch::polling() const {
    return m_poll->isActive();
}

bool FileWatch::onNetworkFileSystem(const QString& fileName) {
    struct statfs info {};
    const QString folder = QFileInfo(QFileInfo(fileName).canonicalFilePath()).absolutePath();
    if (::statfs(
            QFile::encodeName(folder.isEmpty() ? QFileInfo(fileName).absolutePath() : folder).constData(),
            &info) != 0)
        return false;
    for (const unsigned long type : kNetworkFileSystems)
        if ((static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFUL) == type)
            return true;
    return false;
}

// The file and its side file, and the folders they are named in and, through a link, lie in. A
// path the file system cannot watch (no file yet, or no watches left) leaves the timer to look.
void FileWatch::watchPaths() {
    QStringList wanted;
    for (const QString& file : {m_recorded.file, m_recorded.sideFile}) {
        if (file.isEmpty())
            continue;
        const QFileInfo info(file);
        wanted << info.absolutePath();
        if (info.exists())
            wanted << file;
        if (const QString target = info.canonicalFilePath(); !target.isEmpty() && target != file)
            wanted << QFileInfo(target).absolutePath();
    }
    wanted.removeDuplicates();
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    for (const QString& path : wanted)
        if (!watched.contains(path) && !m_watcher->addPath(path) && !m_poll->isActive())
            m_poll->start();
}

void FileWatch::check() {
    if (m_changed || m_recorded.isNull())
        return;
    if (m_recorded.now() == m_recorded) {
        watchPaths(); // a side file that has just appeared, a file put back in place
        return;
    }
    m_changed = true;
    m_poll->stop();
    m_watcher->removePaths(m_watcher->files() + m_watcher->directories());
    Q_EMIT changed();
}

} // namespace yvo::io
