#pragma once
// A folder on a full disk: a tiny tmpfs mounted in a temporary folder and filled up, so that writing
// beside anything there fails with ENOSPC as on a real full disk. Mounting needs the right to mount
// (root in the test container); without it ready() is false and the test skips that part.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <sys/mount.h>

namespace yvo::test {

class FullDisk {
public:
    FullDisk() {
        const QByteArray path = QFile::encodeName(m_folder.path());
        m_mounted = m_folder.isValid() && ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=64k") == 0;
        if (!m_mounted)
            return;
        QFile fill(m_folder.filePath(QStringLiteral("fill")));
        if (fill.open(QIODevice::WriteOnly))
            while (fill.write(QByteArray(4096, 'x')) > 0 && fill.flush()) {
            }
    }
    ~FullDisk() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool ready() const { return m_mounted; }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
};

} // namespace yvo::test
