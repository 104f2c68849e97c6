/*
 * Writes and reads the saved report format. writeSavedReport builds the header and the page index
 * in memory, then writes header, index and records in that order. parseSavedReport checks the
 * magic, the version, the header fields and every index range before it copies each page record
 * out of the bytes unchanged. Writer and reader share setUp. readSavedReport bounds the file's
 * size before reading all of it, and withPagesOf turns a RecordError met later, while pages are
 * decoded, into the same damaged-file message.
 */
#include "platform/report/SavedReport.h"

#include "platform/io/OutputTarget.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QIODevice>

namespace yvo::report {

namespace {

constexpr char kMagic[] = "\x89YVR\r\n\x1a\n";
constexpr qsizetype kMagicSize = sizeof kMagic - 1;
constexpr quint16 kVersion = 2;
constexpr quint16 kFirstVersion = 1; // no command, no stamp
// Files larger than this (2 GiB) are refused before any of their bytes are read into memory.
constexpr qint64 kMaxFileBytes = qint64(1) << 31;
// Bounds of the command and stamp fields: a file beyond them is damaged.
constexpr qsizetype kMaxCommandName = 64;
constexpr qsizetype kMaxPath = 4096;
constexpr quint32 kMaxProductCodes = 100'000;

// Writer and reader both call this, since a stream left at other settings would read every number
// and string differently.
void setUp(QDataStream& stream) {
    stream.setVersion(QDataStream::Qt_6_0);
    stream.setByteOrder(QDataStream::BigEndian);
}

// The message is the path with native separators followed by what, which starts with a blank.
std::runtime_error fileError(const QString& fileName, const char* what) {
    return std::runtime_error(QDir::toNativeSeparators(fileName).toStdString() + what);
}

void writeState(QDataStream& out, const io::FileState& state) {
    out << state.exists << state.device << state.inode << state.size << state.modifiedNs;
}

void readState(QDataStream& in, io::FileState& state) {
    in >> state.exists >> state.device >> state.inode >> state.size >> state.modifiedNs;
}

void writeOrigin(QDataStream& out, const SavedReportInfo& info) {
    const ReportCommand& command = info.command;
    out << command.name << command.start << command.end << quint32(command.productCodes.size());
    for (const qint32 code : command.productCodes)
        out << code;
    out << info.fileStamp.file << info.fileStamp.sideFile;
    writeState(out, info.fileStamp.state);
    writeState(out, info.fileStamp.side);
}

// Reads what writeOrigin() wrote; false when a field is out of its bounds or the data ends early.
bool readOrigin(QDataStream& in, qsizetype fileSize, SavedReportInfo& info) {
    ReportCommand& command = info.command;
    quint32 count = 0;
    in >> command.name >> command.start >> command.end >> count;
    // A name, count or code list the file cannot hold is rejected before resize allocates: each
    // code takes 4 bytes, so 1000 codes need at least 4000 bytes of file.
    if (in.status() != QDataStream::Ok || command.name.size() > kMaxCommandName || count > kMaxProductCodes ||
        qint64(count) * 4 > fileSize)
        return false;
    command.productCodes.resize(count);
    for (qint32& code : command.productCodes)
        in >> code;
    in >> info.fileStamp.file >> info.fileStamp.sideFile;
    readState(in, info.fileStamp.state);
    readState(in, info.fileStamp.side);
    return in.status() == QDataStream::Ok && info.fileStamp.file.size() <= kMaxPath &&
           info.fileStamp.sideFile.size() <= kMaxPath;
}

} // namespace

void writeSavedReport(QIODevice& device, const SavedReportInfo& info, const PageStore& pages) {
    QByteArray header(kMagic, kMagicSize);
    {
        QDataStream out(&header, QIODevice::Append);
        setUp(out);
        // Pages of unknown origin have nothing to say beyond the first format, which every version
        // of the program reads, and a file of it written back stays byte for byte as it was.
        const bool origin = !info.command.isNull() || !info.fileStamp.isNull();
        out << (origin ? kVersion : kFirstVersion) << info.name << info.caption
            << qint64(info.made.toMSecsSinceEpoch()) << info.billingFile;
        if (origin)
            writeOrigin(out, info);
        writeStyles(out, *pages.styles());
        out << quint32(pages.size());
    }
    QByteArray index;
    {
        QDataStream out(&index, QIODevice::WriteOnly);
        setUp(out);
        // Each index entry is a u64 offset and a u32 size, 12 bytes in all, so the first record
        // starts after header and index. A 200-byte header with 3 pages puts record 0 at 236, and
        // sizes of 100 and 50 put records 1 and 2 at 336 and 386.
        quint64 offset = quint64(header.size()) + quint64(pages.size()) * 12;
        for (int i = 0; i < pages.size(); ++i) {
            const auto size = quint32(pages.record(i).size());
            out << offset << size;
            offset += size;
        }
    }
    // A short write throws with the device's error, so nothing after the failed part is written.
    const auto write = [&device](const QByteArray& bytes) {
        if (device.write(bytes) != bytes.size())
            throw std::runtime_error(device.errorString().toStdString());
    };
    write(header);
    write(index);
    for (int i = 0; i < pages.size(); ++i)
        write(pages.record(i));
}

void saveReportFile(const QString& fileName, const SavedReportInfo& info, const PageStore& pages) {
    io::OutputTarget target(fileName);
    io::writeInto(target, fileName, [&](QIODevice& device) { writeSavedReport(device, info, pages); });
}

SavedReport parseSavedReport(const QByteArray& bytes, const QString& fileName) {
    if (!bytes.startsWith(QByteArrayView(kMagic, kMagicSize)))
        throw fileError(fileName, " is not a saved report");
    const auto damaged = [&fileName] { return fileError(fileName, " is damaged"); };

    QDataStream in(bytes);
    setUp(in);
    in.skipRawData(int(kMagicSize));
    quint16 version = 0;
    in >> version;
    // A newer version is reported only when the version itself was read; a truncated version field
    // falls through to the damaged check below.
    if (in.status() == QDataStream::Ok && version > kVersion)
        throw fileError(fileName, " was saved by a newer version of this program");
    SavedReport report;
    qint64 made = 0;
    quint32 count = 0;
    std::shared_ptr<const TextStyles> styles;
    try {
        in >> report.info.name >> report.info.caption >> made >> report.info.billingFile;
        // A version 1 file ends its header fields at the billing file, so its command and stamp
        // stay null.
        if (version >= 2 && !readOrigin(in, bytes.size(), report.info))
            throw damaged();
        styles = std::make_shared<const TextStyles>(readStyles(in));
        in >> count;
    } catch (const RecordError&) {
        throw damaged();
    }
    // A version of 0, or a page count whose index alone would exceed the file, is damaged; the
    // count check also bounds the allocation of ranges.
    if (in.status() != QDataStream::Ok || version < kFirstVersion || qint64(count) * 12 > bytes.size())
        throw damaged();
    report.info.made = QDateTime::fromMSecsSinceEpoch(made, Qt::UTC);

    // The records lie after the index, in page order, none overlapping another: every range is
    // checked before a byte is copied, so the copies never exceed the file.
    std::vector<std::pair<quint64, quint32>> ranges(count);
    // end starts just past the index, so no record may start inside the header or the index.
    quint64 end = quint64(in.device()->pos()) + quint64(count) * 12;
    for (auto& [offset, size] : ranges) {
        in >> offset >> size;
        // offset is checked against the file size first, so the subtraction in the size test
        // cannot wrap.
        if (in.status() != QDataStream::Ok || offset < end || offset > quint64(bytes.size()) ||
            size > quint64(bytes.size()) - offset)
            throw damaged();
        // The next record must start at or after this one's end, which keeps the records in page
        // order and apart.
        end = offset + size;
    }
    std::vector<QByteArray> records;
    records.reserve(count);
    for (const auto& [offset, size] : ranges)
        records.push_back(bytes.mid(qsizetype(offset), qsizetype(size)));
    report.pages = PageStore(std::move(styles), std::move(records));
    return report;
}

void withPagesOf(const QString& fileName, const std::function<void()>& use) {
    try {
        use();
    } catch (const RecordError&) {
        throw fileError(fileName, " is damaged");
    }
}

SavedReport readSavedReport(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open %1: %2")
                                     .arg(QDir::toNativeSeparators(fileName), file.errorString())
                                     .toStdString());
    // The magic still decides the message for an oversized file, so a huge file of another kind is
    // not called damaged.
    if (file.size() > kMaxFileBytes)
        throw fileError(fileName, file.peek(kMagicSize) == QByteArrayView(kMagic, kMagicSize)
                                      ? " is damaged"
                                      : " is not a saved report");
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2")
                                     .arg(QDir::toNativeSeparators(fileName), file.errorString())
                                     .toStdString());
    return parseSavedReport(bytes, fileName);
}

} // namespace yvo::report
