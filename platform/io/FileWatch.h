#pragma once
// Tells when a file has changed since a stamp was taken of it (FileStamp.h), without ever opening
// it: the file system's change notices for the file, its side file and their folder (a writer may
// replace the file by renaming another over it), and on a network file system, where notices of
// other machines' writes do not come, a stat() every few seconds. Each notice costs one stat(), so
// a writer busy with the file makes no work beyond that; after the first change it stops watching.

#include "platform/io/FileStamp.h"

#include <QObject>
#include <chrono>

class QFileSystemWatcher;
class QTimer;

namespace yvo::io {

class FileWatch : public QObject {
    Q_OBJECT
public:
    // How often a file on a network file system is looked at.
    static constexpr std::chrono::milliseconds kPollInterval{3000};

    // Watches the files of recorded; a null stamp is never changed.
    explicit FileWatch(FileStamp recorded, QObject* parent = nullptr);
    ~FileWatch() override;

    const FileStamp& recorded() const { return m_recorded; }
    bool isChanged() const { return m_changed; }
    // Whether the file is looked at on a timer (a network file system, or no change notices).
    bool polling() const;

    // Compares the files with the stamp now; emits changed() the first time they differ.
    void check();

    // Whether fileName lies on a file system whose change notices miss other machines' writes.
    static bool onNetworkFileSystem(const QString& fileName);

Q_SIGNALS:
    void changed();

private:
    void watchPaths();

    FileStamp m_recorded;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_poll = nullptr;
    bool m_changed = false;
};

} // namespace yvo::io
