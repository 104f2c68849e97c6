/*
 * Stores one result column as packed little-endian slots of 1, 2, 4 or 8 bytes. Rows are added
 * through append, which routes through put; put widens every earlier slot when a wider value
 * arrives and starts a per-row type list the first time storage classes mix. Texts are interned in
 * an open-addressing hash table, so each distinct text is decoded once. finish() drops that table
 * and the spare capacity once appending is over.
 */
#include "platform/db/SnapshotColumn.h"

#include <QHash>
#include <bit>
#include <cstring>

namespace yvo::db {

namespace {

// The fewest bytes that hold value sign-extended.
int widthOf(qint64 value) {
    // The cast truncates and sign-extends, so equality means the value fits. 200 becomes -56 as
    // qint8, so it takes 2 bytes, while -1 takes 1.
    if (value == qint8(value))
        return 1;
    if (value == qint16(value))
        return 2;
    if (value == qint32(value))
        return 4;
    return 8;
}

// Slots are packed at any byte offset, so memcpy reads them without needing alignment.
qint64 readSlot(const char* at, int width) {
    switch (width) {
    case 1:
        return qint8(*at);
    case 2: {
        qint16 value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    case 4: {
        qint32 value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    default: {
        qint64 value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    }
}

// Little-endian machines keep a narrower value in the first bytes of a wider one.
static_assert(std::endian::native == std::endian::little);

// Copies the low width bytes, which on little-endian are the narrow value. The caller must make
// sure the value fits in width.
void writeSlot(char* at, int width, qint64 value) {
    std::memcpy(at, &value, std::size_t(width));
}

} // namespace

qint64 SnapshotColumn::slot(int row) const {
    return readSlot(m_slots.data() + std::size_t(row) * std::size_t(m_width), m_width);
}

// Every stored row is copied out at the old width and back in at the new one. Width only grows, so
// each old value fits. If 300 arrives in a 1-byte column, all rows become 2 bytes.
void SnapshotColumn::widen(int width) {
    std::vector<char> wider(std::size_t(m_rows) * std::size_t(width));
    for (std::size_t row = 0; row < std::size_t(m_rows); ++row)
        writeSlot(wider.data() + row * std::size_t(width), width,
                  readSlot(m_slots.data() + row * std::size_t(m_width), m_width));
    m_slots = std::move(wider);
    m_width = width;
}

void SnapshotColumn::put(int type, qint64 slot, int width) {
    // The first row sets the uniform class. The first row of a different class expands m_types so
    // that every earlier row has its own entry.
    if (m_rows == 0) {
        m_uniformType = type;
    } else if (m_types.empty() && type != m_uniformType) {
        m_types.assign(std::size_t(m_rows), quint8(m_uniformType));
    }
    if (!m_types.empty())
        m_types.push_back(quint8(type));
    if (width > m_width)
        widen(width);
    const std::size_t at = m_slots.size();
    m_slots.resize(at + std::size_t(m_width));
    writeSlot(m_slots.data() + at, m_width, slot);
    ++m_rows;
    // seen is indexed by SQLite's type codes, which run up to SQLITE_NULL.
    seen[type] = true;
}

qint64 SnapshotColumn::intern(const char* utf8, int size) {
    const QByteArrayView bytes(utf8, size);
    const size_t hash = qHash(bytes);
    // The table is kept at least twice the size of the texts plus the new one, and is always a
    // power of two so the mask works. With 8 texts, (8+1)*2=18 > 16, so it grows to 32 and every
    // stored hash is placed again.
    if ((m_texts.size() + 1) * 2 > m_table.size()) {
        m_table.assign(std::max<std::size_t>(16, m_table.size() * 2), 0);
        const std::size_t mask = m_table.size() - 1;
        for (std::size_t id = 0; id < m_hashes.size(); ++id) {
            std::size_t i = m_hashes[id] & mask;
            while (m_table[i] != 0)
                i = (i + 1) & mask;
            m_table[i] = quint32(id + 1);
        }
    }
    const std::size_t mask = m_table.size() - 1;
    // Linear probing always ends, because the load rule leaves at least one free entry.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const quint32 entry = m_table[i];
        if (entry == 0) {
            m_table[i] = quint32(m_texts.size() + 1);
            m_hashes.push_back(hash);
            m_utf8.append(bytes);
            m_utf8Ends.push_back(m_utf8.size());
            m_texts.push_back(QString::fromUtf8(bytes));
            return qint64(m_texts.size() - 1);
        }
        const std::size_t id = entry - 1;
        // A text's bytes run from the end of the previous text to its own end. The hash is
        // compared before the bytes.
        const qsizetype begin = id == 0 ? 0 : m_utf8Ends[id - 1];
        if (m_hashes[id] == hash &&
            QByteArrayView(m_utf8.constData() + begin, m_utf8Ends[id] - begin) == bytes)
            return qint64(id);
    }
}

void SnapshotColumn::append(sqlite3_stmt* statement, int column) {
    switch (const int type = sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: {
        const qint64 value = sqlite3_column_int64(statement, column);
        put(type, value, widthOf(value));
        break;
    }
    case SQLITE_FLOAT:
        // A float is kept as its raw bits, always 8 bytes wide, and real() casts them back.
        put(type, std::bit_cast<qint64>(sqlite3_column_double(statement, column)), 8);
        break;
    case SQLITE_TEXT: {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        const qint64 id = intern(data, sqlite3_column_bytes(statement, column));
        put(type, id, widthOf(id));
        break;
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
        // Unlike texts, blobs are not deduplicated: each row gets its own copy and number.
        m_blobs.emplace_back(data, sqlite3_column_bytes(statement, column));
        const auto id = qint64(m_blobs.size() - 1);
        put(type, id, widthOf(id));
        break;
    }
    default:
        // NULL and any other class are stored as slot 0, which takes 1 byte.
        put(SQLITE_NULL, 0, 1);
        break;
    }
}

void SnapshotColumn::finish() {
    // A kept result is not appended to again: it needs no room to grow.
    m_slots.shrink_to_fit();
    m_types.shrink_to_fit();
    m_texts.shrink_to_fit();
    m_blobs.shrink_to_fit();
    // Texts and blobs stay; only what intern needs to find a text again goes.
    m_utf8 = QByteArray();
    m_utf8Ends = {};
    m_hashes = {};
    m_table = {};
}

QVariant SnapshotColumn::value(int row) const {
    switch (type(row)) {
    case SQLITE_INTEGER:
        // For a Boolean field, any nonzero number reads as true.
        if (kind == FieldKind::Boolean)
            return QVariant(integer(row) != 0);
        return QVariant(integer(row));
    case SQLITE_FLOAT:
        if (kind == FieldKind::Boolean)
            return QVariant(real(row) != 0.0);
        return QVariant(real(row));
    case SQLITE_TEXT:
        return QVariant(text(row));
    case SQLITE_BLOB:
        return QVariant(blob(row));
    default:
        return QVariant();
    }
}

FieldKind kindOfValues(const SnapshotColumn& column) {
    // The checks run in order, so any text makes the column WideText, and a blob beats a float. A
    // column of 1 and 2.5 is Float, and a column of only NULLs is Unknown.
    if (column.seen[SQLITE_TEXT])
        return FieldKind::WideText;
    if (column.seen[SQLITE_BLOB])
        return FieldKind::Blob;
    if (column.seen[SQLITE_FLOAT])
        return FieldKind::Float;
    if (column.seen[SQLITE_INTEGER])
        return FieldKind::Integer;
    return FieldKind::Unknown;
}

} // namespace yvo::db
