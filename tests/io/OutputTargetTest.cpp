// Output targets: the billing file and its side files refused however the path is spelled, folders
// refused, FIFOs and devices written into, regular files replaced only when complete.
#include "platform/io/OutputTarget.h"

#include "tests/support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using yvo::io::OutputTarget;

// A file that cannot be opened reads as empty, so a removed file and an empty one compare the same
// here.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Asserts only that the file opens; the count that write returns is not checked.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// What writing through a target gives: empty when it was written, else the refusal's message.
QString writeThrough(const QString& target, const QByteArray& bytes) {
    // Any std::runtime_error from constructing the target, writing or committing becomes the
    // returned message, so one helper checks refusals raised at open as well as failures that
    // surface only on commit.
    try {
        OutputTarget output(target);
        output.device().write(bytes);
        output.commit();
    } catch (const std::runtime_error& error) {
        return QString::fromStdString(error.what());
    }
    return {};
}

// Every name in a folder and below, with the kind of each (links not followed), sorted.
QStringList listing(const QString& folder) {
    QStringList names;
    const QDir dir(folder);
    // QDir::System makes broken symbolic links (such as out/wal-link.pdf before the side file
    // exists) show up, and QDir::Hidden shows dot files, so a stray hidden temporary file changes
    // the listing. Sorting by name keeps two listings comparable.
    for (const QFileInfo& info : dir.entryInfoList(
             QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString kind = info.isSymLink() ? "link" : info.isDir() ? "folder" : "file";
        names << info.fileName() + ":" + kind;
        // Linked folders are not entered; otherwise out/folder-link would list d/ a second time.
        if (info.isDir() && !info.isSymLink())
            for (const QString& inner : listing(info.filePath()))
                names << info.fileName() + "/" + inner;
    }
    return names;
}

// A billing folder d/ holding YVO.mdb and an existing YVO.mdb-shm, with links of every kind to them
// beside it in out/.
class OutputTargets : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("d/sub"));
        ASSERT_TRUE(QDir(root.path()).mkpath("out"));
        writeFile(billing, billingBytes);
        writeFile(billing + "-shm", "shared memory");
        ASSERT_TRUE(QFile::link(billing, path("out/link.pdf")));
        // A relative target is resolved against the link's own folder out/, so this one reaches
        // d/YVO.mdb only after resolution.
        ASSERT_TRUE(QFile::link("../d/YVO.mdb", path("out/relative-link.pdf")));
        ASSERT_TRUE(QFile::link(path("out/link.pdf"), path("out/link-to-link.pdf")));
        ASSERT_TRUE(QFile::link(path("d"), path("out/folder-link")));
        // This link dangles: no YVO.mdb-wal exists, so it can be caught only by the name it would
        // resolve to.
        ASSERT_TRUE(QFile::link(billing + "-wal", path("out/wal-link.pdf"))); // points nowhere yet
        // Hard links share the billing file's inode under another name and folder, so no spelling
        // of the path alone reveals them.
        ASSERT_EQ(::link(QFile::encodeName(billing).constData(),
                         QFile::encodeName(path("out/hard.pdf")).constData()),
                  0);
        ASSERT_EQ(::link(QFile::encodeName(billing + "-shm").constData(),
                         QFile::encodeName(path("out/hard-shm.pdf")).constData()),
                  0);
        // Called after every link and side file exists, so each spelling in the cases below
        // already points at the protected file.
        yvo::io::protectBillingFile(billing);
    }

    QString path(const QString& relative) const { return root.filePath(relative); }

    QTemporaryDir root;
    // Initialised from root, so root must stay declared above this member; members are built in
    // declaration order.
    const QString billing = root.filePath("d/YVO.mdb");
    const QByteArray billingBytes = "SQLite format 3\0 the billing data";
};

TEST_F(OutputTargets, RefuseTheBillingFileAndItsSideFilesHoweverSpelled) {
    struct Case {
        const char* why;
        QString target;
        const char* reason;
    };
    // Each reason ends in a blank because the message goes on with the billing file's own path,
    // which the test checks with endsWith.
    const char* database = "it is the billing database ";
    const char* sideFile = "it is a working file of the billing database ";
    const Case cases[] = {
        {"the file itself", billing, database},
        {"through .", path("d/./YVO.mdb"), database},
        {"through ..", path("d/sub/../YVO.mdb"), database},
        {"through .. of a linked folder", path("out/folder-link/sub/../YVO.mdb"), database},
        {"a symbolic link", path("out/link.pdf"), database},
        {"a relative symbolic link", path("out/relative-link.pdf"), database},
        {"a link to a link", path("out/link-to-link.pdf"), database},
        {"a linked folder", path("out/folder-link/YVO.mdb"), database},
        {"a hard link", path("out/hard.pdf"), database},
        {"a side file that does not exist", billing + "-wal", sideFile},
        {"a journal through ..", path("d/sub/../YVO.mdb-journal"), sideFile},
        {"a side file in a linked folder", path("out/folder-link/YVO.mdb-journal"), sideFile},
        {"a link to a side file that does not exist", path("out/wal-link.pdf"), sideFile},
        {"a side file that exists", billing + "-shm", sideFile},
        {"a hard link to a side file", path("out/hard-shm.pdf"), sideFile},
    };
    // Taken once; every refused case must leave exactly this tree, down to the links.
    const QStringList before = listing(root.path());
    for (const Case& c : cases) {
        const QString message = writeThrough(c.target, "%PDF-1.4");
        EXPECT_TRUE(message.startsWith("Cannot write " + c.target + ": " + c.reason))
            << c.why << ": " << message.toStdString();
        EXPECT_TRUE(message.endsWith(billing)) << c.why << ": " << message.toStdString();
        EXPECT_EQ(contents(billing), billingBytes) << c.why;
        EXPECT_EQ(contents(billing + "-shm"), "shared memory") << c.why;
        EXPECT_EQ(listing(root.path()), before) << c.why; // no temporary file, no side file, links kept
    }
}

TEST_F(OutputTargets, AFolderIsRefused) {
    const QStringList before = listing(root.path());
    // d/sub/.. resolves to d, so a folder spelled through .. is refused like d itself.
    for (const QString& folder : {path("d"), path("out/folder-link"), path("d/sub/..")}) {
        EXPECT_EQ(writeThrough(folder, "%PDF-1.4"), "Cannot write " + folder + ": it is a folder");
        EXPECT_EQ(listing(root.path()), before);
    }
}

TEST_F(OutputTargets, OtherFilesBesideTheBillingFileAreWritten) {
    const QString report = path("d/report.pdf");
    EXPECT_EQ(writeThrough(report, "report"), "");
    EXPECT_EQ(contents(report), "report");
    EXPECT_EQ(writeThrough(path("d/YVO.mdb-wal.pdf"), "report"), ""); // only the side files' own names
}

TEST_F(OutputTargets, ARegularFileIsReplacedOnlyWhenComplete) {
    const QString report = path("out/report.pdf");
    writeFile(report, "old");
    {
        OutputTarget output(report);
        output.device().write("half a new report");
        // Until commit the new bytes go somewhere other than report, so a reader still sees the
        // old contents.
        EXPECT_EQ(contents(report), "old");
    } // dropped without commit
    EXPECT_EQ(contents(report), "old");
    // Exactly one name containing "report" remains, so the dropped target left no temporary file
    // beside it.
    EXPECT_EQ(listing(path("out")).filter("report").size(), 1);

    // Through a link, the file it points to is replaced and the link stays.
    ASSERT_TRUE(QFile::link(report, path("out/report-link.pdf")));
    EXPECT_EQ(writeThrough(path("out/report-link.pdf"), "new"), "");
    EXPECT_EQ(contents(report), "new");
    EXPECT_TRUE(QFileInfo(path("out/report-link.pdf")).isSymLink());
}

TEST_F(OutputTargets, AFifoIsWrittenIntoAndStaysAFifo) {
    const QString fifo = path("out/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    // Opening a FIFO for writing blocks until a reader opens it, so without this thread
    // writeThrough would never return.
    std::thread reader([&] {
        QFile file(fifo);
        if (file.open(QIODevice::ReadOnly))
            received = file.readAll();
    });
    const QString message = writeThrough(fifo, "%PDF-1.4 through a pipe");
    reader.join();
    EXPECT_EQ(message, "");
    EXPECT_EQ(received, "%PDF-1.4 through a pipe");
    // stat is used rather than QFileInfo so the check sees the node kind itself; a target that
    // renamed a regular file over the path would turn this into a regular file.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(OutputTargets, ADeviceIsWrittenIntoNeverReplaced) {
    // As root, /dev/null could be replaced by a regular file; it must stay the device.
    EXPECT_EQ(writeThrough("/dev/null", "%PDF-1.4"), "");
    struct stat status {};
    ASSERT_EQ(::stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST_F(OutputTargets, AFullDiskSaysSoAndLeavesNothing) {
    // The text is strerror for ENOSPC, with the target path filled in for each case.
    const QString full = "Cannot write %1: No space left on device";
    // A few bytes that stay in the write buffer until the end, and more than it holds.
    for (const QByteArray& bytes : {QByteArray("%PDF-1.4"), QByteArray(200000, 'x')})
        EXPECT_EQ(writeThrough("/dev/full", bytes), full.arg("/dev/full")) << bytes.size();

    // Needs a mount the test may lack the right to make; the /dev/full cases above still run
    // without it.
    yvo::test::FullDisk disk;
    if (!disk.ready())
        GTEST_SKIP() << "no right to mount a full disk";
    for (const QByteArray& bytes : {QByteArray("%PDF-1.4"), QByteArray(200000, 'x')}) {
        const QString report = disk.filePath("report.pdf");
        EXPECT_EQ(writeThrough(report, bytes), full.arg(report)) << bytes.size();
        // After a failed write no report.pdf appears, and the folder holds only "fill", so no
        // half-written or hidden temporary file is left behind.
        EXPECT_FALSE(QFile::exists(report)) << bytes.size();
        EXPECT_EQ(QDir(disk.filePath(".")).entryList(QDir::Files | QDir::Hidden), QStringList{"fill"});
    }
}

} // namespace
