/*
 * Reads stat() data into FileState values; fileStamp makes the name absolute, adds the side file's
 * name, then now() fills in both states.
 */
#include "platform/io/FileStamp.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace yvo::io {

FileState fileState(const QString& fileName) {
    struct stat info {};
    // An empty name, such as a stamp with no side file, or any stat() failure gives the all-zero
    // state.
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return {};
    // 1 s and 5 ns give a modifiedNs of 1000000005.
    return {true, qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1'000'000'000 + qint64(info.st_mtim.tv_nsec)};
}

FileStamp fileStamp(const QString& fileName, const QString& sideSuffix) {
    FileStamp stamp;
    stamp.file = QFileInfo(fileName).absoluteFilePath();
    if (!sideSuffix.isEmpty())
        stamp.sideFile = stamp.file + sideSuffix;
    return stamp.now();
}

FileStamp FileStamp::now() const {
    FileStamp current = *this;
    current.state = fileState(file);
    current.side = fileState(sideFile);
    return current;
}

} // namespace yvo::io
