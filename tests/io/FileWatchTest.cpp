// The stamp of a file and the watch that tells it changed: each way a writer changes a file (in
// place, through the side file a WAL writer keeps, by renaming a new file over it, by removing it)
// is seen, through the file system's notices, without a poll; a file left alone is never changed.
#include "platform/io/FileWatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using yvo::io::FileWatch;

namespace {

void write(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Handles events until the watch says the file changed, for at most two seconds (notices come in
// milliseconds); true when it did.
bool noticed(const FileWatch& watch) {
    const QDeadlineTimer deadline(2000);
    while (!watch.isChanged() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return watch.isChanged();
}

} // namespace

TEST(FileWatch, SeesEachWayAWriterChangesTheFile) {
    struct Case {
        const char* why;
        std::function<void(const QString& file)> change;
    };
    const Case cases[] = {
        {"written in place, longer", [](const QString& file) { write(file, "billing data, and more"); }},
        {"the WAL writer's side file appears", [](const QString& file) { write(file + "-wal", "log"); }},
        {"a new file renamed over it",
         [](const QString& file) {
             write(file + ".new", "billing data");
             ASSERT_EQ(std::rename(QFile::encodeName(file + ".new").constData(),
                                   QFile::encodeName(file).constData()),
                       0);
         }},
        {"removed", [](const QString& file) { QFile::remove(file); }},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("YVO.mdb"));
        write(file, "billing data");
        FileWatch watch(yvo::io::fileStamp(file, QStringLiteral("-wal")));
        QSignalSpy changed(&watch, &FileWatch::changed);
        EXPECT_FALSE(watch.polling()) << c.why; // a local file system sends notices
        QCoreApplication::processEvents();
        EXPECT_FALSE(watch.isChanged()) << c.why;
        c.change(file);
        EXPECT_TRUE(noticed(watch)) << c.why;
        EXPECT_EQ(changed.count(), 1) << c.why;
        watch.check(); // told once
        EXPECT_EQ(changed.count(), 1) << c.why;
    }
}

TEST(FileWatch, AFileLeftAloneOrOnlyReadIsNeverChanged) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("YVO.mdb"));
    write(file, "billing data");
    FileWatch watch(yvo::io::fileStamp(file));
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), "billing data");
    write(dir.filePath(QStringLiteral("other.txt")), "a file beside it");
    const QDeadlineTimer deadline(300);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    watch.check();
    EXPECT_FALSE(watch.isChanged());

    // A change made before the watch began, after the stamp was taken, is seen at once.
    const yvo::io::FileStamp before = yvo::io::fileStamp(file);
    write(file, "billing data, changed");
    FileWatch late(before);
    EXPECT_TRUE(noticed(late));
}

TEST(FileWatch, ATemporaryFolderIsNoNetworkShareAndANullStampNeverChanges) {
    QTemporaryDir dir;
    EXPECT_FALSE(FileWatch::onNetworkFileSystem(dir.filePath(QStringLiteral("YVO.mdb"))));
    FileWatch none{yvo::io::FileStamp()};
    none.check();
    EXPECT_FALSE(none.isChanged());
    EXPECT_FALSE(none.polling());
}
