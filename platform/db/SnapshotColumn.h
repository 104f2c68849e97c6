#pragma once
// The column store a query's result is kept in: one SnapshotColumn per result column, each row's
// value in a slot as narrow as the column's values allow, each distinct text once.

#include "platform/db/FieldKind.h"
#include "platform/io/FileStamp.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <sqlite3.h>
#include <vector>

namespace yvo::db {

// The whole result of one open, read once and walked by the static cursor. Each column keeps its
// values compactly: one slot per row, as narrow as the column's values allow (1, 2, 4 or 8 bytes),
// holding an integer, a float's bits, or the number of a text or blob; the storage class of each
// row only where a column mixes them. A column keeps each distinct text once, decoded, so reading a
// text shares it rather than decoding it again.
class SnapshotColumn {
public:
    QString name;
    FieldKind kind = FieldKind::Unknown;
    bool seen[SQLITE_NULL + 1] = {}; // which storage classes occur

    void append(sqlite3_stmt* statement, int column);
    // Drops what only appending needs and the room left for growing.
    void finish();

    int type(int row) const { return m_types.empty() ? m_uniformType : m_types[std::size_t(row)]; }
    qint64 integer(int row) const { return slot(row); }
    double real(int row) const { return std::bit_cast<double>(slot(row)); }
    const QString& text(int row) const { return m_texts[std::size_t(slot(row))]; }
    const QByteArray& blob(int row) const { return m_blobs[std::size_t(slot(row))]; }
    QVariant value(int row) const;

private:
    void put(int type, qint64 slot, int width);
    void widen(int width);
    qint64 slot(int row) const;
    qint64 intern(const char* utf8, int size);

    int m_rows = 0;
    int m_uniformType = SQLITE_NULL; // the class of every row while m_types is empty
    std::vector<quint8> m_types;
    int m_width = 1;           // bytes per slot
    std::vector<char> m_slots; // m_rows slots, sign-extended when read
    std::vector<QString> m_texts;
    std::vector<QByteArray> m_blobs;
    // While appending: the distinct texts as UTF-8, one after the other, and a hash table of
    // their numbers (plus one; 0 is a free entry) to find a text again.
    QByteArray m_utf8;
    std::vector<qsizetype> m_utf8Ends;
    std::vector<size_t> m_hashes;
    std::vector<quint32> m_table;
};

struct Snapshot {
    std::vector<SnapshotColumn> columns;
    int rows = 0;
    io::FileStamp fileStamp; // of the billing file as the rows were read
};

// The kind of a computed column, from the values it holds: text beats float beats integer.
FieldKind kindOfValues(const SnapshotColumn& column);

} // namespace yvo::db
