#pragma once
// Saved reports made hostile from a sound one: the kinds of damage met in the field, each of which
// must end in "<file> is damaged" at once and in little memory, never in a crash. The bomb and the
// overlapping index would take gigabytes if a reader trusted them.

#include "platform/report/SavedReport.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <bit>
#include <vector>
#include <zlib.h>

namespace yvo::test {

struct HostileSavedReport {
    const char* why;
    QByteArray bytes;
};

namespace hostile {

// count zero bytes as one zlib stream, deflated in steps (about a thousandth of count).
inline QByteArray zlibOfZeros(qint64 count) {
    z_stream stream{};
    deflateInit(&stream, 1);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (qint64 left = count;;) {
        const qint64 step = std::min<qint64>(left, zeros.size());
        left -= step;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = uInt(step);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            status = deflate(&stream, flush);
            out.append(chunk.constData(), chunk.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
        if (status == Z_STREAM_END)
            break;
    }
    deflateEnd(&stream);
    return out;
}

// A page record as qCompress writes it: the size it claims, then the zlib stream.
inline QByteArray record(quint32 claimed, const QByteArray& zlib) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(claimed, bytes.data());
    return bytes + zlib;
}

// The file's header (up to and with the page count) and its records.
struct Parts {
    QByteArray header;
    std::vector<QByteArray> records;
    qsizetype firstPixelSize = 0; // where the first style's pixel size is, its point size 8 bytes before
    qsizetype firstFamily = 0;    // where the first style's first family name's characters begin
    qsizetype commandAt = 0;      // where the command's name begins (from version 2; else 0)
    qsizetype stampAt = 0;        // where the billing file's stamp begins (from version 2; else 0)
};

inline Parts split(const QByteArray& good) {
    const report::SavedReport saved = report::parseSavedReport(good, QStringLiteral("good.yvr"));
    Parts parts;
    qsizetype records = 0;
    for (int i = 0; i < saved.pages.size(); ++i) {
        parts.records.push_back(saved.pages.record(i));
        records += saved.pages.record(i).size();
    }
    parts.header = good.left(good.size() - records - 12 * qsizetype(parts.records.size()));
    // magic, version, name, caption, made, billing file, from version 2 the command and the stamp,
    // style count, mask, family count
    const quint16 version = qFromBigEndian<quint16>(good.constData() + 8);
    qsizetype at = 8 + 2;
    const auto skipString = [&] {
        const quint32 bytes = qFromBigEndian<quint32>(good.constData() + at);
        at += 4 + (bytes == 0xFFFFFFFF ? 0 : qsizetype(bytes));
    };
    skipString();
    skipString();
    at += 8;
    skipString();
    if (version >= 2) {
        parts.commandAt = at;
        skipString();
        at += 8 + 8;
        at += 4 + 4 * qsizetype(qFromBigEndian<quint32>(good.constData() + at));
        parts.stampAt = at;
        skipString();
        skipString();
        at += 2 * (1 + 4 * 8);
    }
    at += 4 + 4;
    const quint32 families = qFromBigEndian<quint32>(good.constData() + at);
    at += 4;
    parts.firstFamily = at + 4;
    for (quint32 i = 0; i < families; ++i)
        skipString();
    skipString(); // the style name
    parts.firstPixelSize = at + 8;
    return parts;
}

// A file of header and records with an index that places them one after the other.
inline QByteArray join(QByteArray header, const std::vector<QByteArray>& records) {
    quint64 offset = quint64(header.size()) + 12 * records.size();
    QByteArray index;
    for (const QByteArray& record : records) {
        char entry[12];
        qToBigEndian(offset, entry);
        qToBigEndian(quint32(record.size()), entry + 8);
        index.append(entry, 12);
        offset += quint64(record.size());
    }
    header += index;
    for (const QByteArray& record : records)
        header += record;
    return header;
}

} // namespace hostile

// The hostile files made from good, a sound saved report of at least one page sized in points.
inline std::vector<HostileSavedReport> hostileSavedReports(const QByteArray& good) {
    using namespace hostile;
    const Parts parts = split(good);
    std::vector<HostileSavedReport> cases;
    const auto changed = [&](qsizetype at, const QByteArray& with) {
        QByteArray bytes = good;
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    const auto big = [](auto value) {
        QByteArray bytes(sizeof value, Qt::Uninitialized);
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    cases.push_back({"the first style's pixel size flipped to 2^31-1",
                     changed(parts.firstPixelSize, big(qint32(0x7FFFFFFF)))});
    cases.push_back({"the first style's point size flipped to 6.7e-308",
                     changed(parts.firstPixelSize - 8, big(std::bit_cast<quint64>(6.7e-308)))});
    cases.push_back({"a control character in a family name", changed(parts.firstFamily, big(quint16(0x1B)))});
    cases.push_back({"a page count of 2^32-1", changed(parts.header.size() - 4, big(quint32(0xFFFFFFFF)))});
    if (parts.commandAt > 0) {
        const qsizetype nameBytes = qFromBigEndian<quint32>(good.constData() + parts.commandAt);
        const qsizetype countAt = parts.commandAt + 4 + nameBytes + 16;
        cases.push_back({"a command name claiming 2 GB", changed(parts.commandAt, big(quint32(0x7FFFFFFE)))});
        cases.push_back({"a product code count of 2^32-1", changed(countAt, big(quint32(0xFFFFFFFF)))});
        cases.push_back(
            {"a product code count of 100,000 in a small file", changed(countAt, big(quint32(100000)))});
        cases.push_back(
            {"a stamped file name claiming 2 GB", changed(parts.stampAt, big(quint32(0x7FFFFFFE)))});
    }

    // A page that claims a few bytes and inflates to a gigabyte.
    std::vector<QByteArray> bomb = parts.records;
    bomb.front() = record(1000, zlibOfZeros(qint64(1) << 30));
    cases.push_back({"a page inflating to a gigabyte", join(parts.header, bomb)});
    std::vector<QByteArray> empty = parts.records;
    empty.front() = record(64u << 20, zlibOfZeros(16));
    cases.push_back({"a page claiming 64 MB that holds 16 bytes", join(parts.header, empty)});

    // 10,000 index entries on one 200 KB range, each a byte further.
    {
        constexpr quint32 kEntries = 10000, kSize = 200000;
        QByteArray bytes = parts.header;
        bytes.replace(bytes.size() - 4, 4, big(kEntries));
        const quint64 data = quint64(bytes.size()) + 12 * kEntries;
        for (quint32 i = 0; i < kEntries; ++i)
            bytes += big(data + i) + big(kSize);
        QByteArray range = parts.records.front();
        while (range.size() < qsizetype(kSize + kEntries))
            range += range;
        bytes += range.left(kSize + kEntries);
        cases.push_back({"10,000 pages overlapping on one range", bytes});
    }
    return cases;
}

} // namespace yvo::test
