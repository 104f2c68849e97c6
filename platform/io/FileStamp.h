#pragma once
// A file's identity and change stamp, read with stat() alone: the file is never opened. A report
// keeps the stamp of the billing file as its rows were read, and a preview compares it with the
// file as it is now to tell whether the file changed since (FileWatch.h). A stamp may name a side
// file too: a writer in SQLite's WAL mode commits into "<file>-wal" and leaves the file as it was.

#include <QString>
#include <QtGlobal>

namespace yvo::io {

// What stat() says of one file; all zero when it does not exist.
struct FileState {
    bool exists = false;
    qint64 device = 0;
    qint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0; // nanoseconds since 1970
    friend bool operator==(const FileState&, const FileState&) = default;
};

struct FileStamp {
    QString file;     // absolute; empty: no stamp (a report of unknown origin)
    QString sideFile; // absolute; empty when the file's kind keeps none
    FileState state;
    FileState side;

    bool isNull() const { return file.isEmpty(); }
    // The same files as they are now.
    FileStamp now() const;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of fileName (made absolute, links not resolved: a link keeps naming the file the
// writer puts there) and, when sideSuffix is given, of fileName + sideSuffix.
FileStamp fileStamp(const QString& fileName, const QString& sideSuffix = {});

// What stat() says of one file now.
FileState fileState(const QString& fileName);

} // namespace yvo::io
