#include "platform/db/Query.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Source.h"
#include "platform/db/Sqlite.h"
#include "platform/text/Regional.h"
#include "platform/text/SerialDate.h"

#include <QHash>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <sqlite3.h>
#include <utility>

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

namespace {

// The fewest bytes that hold value sign-extended.
int widthOf(qint64 value) {
    if (value == qint8(value))
        return 1;
    if (value == qint16(value))
        return 2;
    if (value == qint32(value))
        return 4;
    return 8;
}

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

void writeSlot(char* at, int width, qint64 value) {
    std::memcpy(at, &value, std::size_t(width));
}

} // namespace

qint64 SnapshotColumn::slot(int row) const {
    return readSlot(m_slots.data() + std::size_t(row) * std::size_t(m_width), m_width);
}

void SnapshotColumn::widen(int width) {
    std::vector<char> wider(std::size_t(m_rows) * std::size_t(width));
    for (std::size_t row = 0; row < std::size_t(m_rows); ++row)
        writeSlot(wider.data() + row * std::size_t(width), width,
                  readSlot(m_slots.data() + row * std::size_t(m_width), m_width));
    m_slots = std::move(wider);
    m_width = width;
}

void SnapshotColumn::put(int type, qint64 slot, int width) {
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
    seen[type] = true;
}

qint64 SnapshotColumn::intern(const char* utf8, int size) {
    const QByteArrayView bytes(utf8, size);
    const size_t hash = qHash(bytes);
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
        m_blobs.emplace_back(data, sqlite3_column_bytes(statement, column));
        const auto id = qint64(m_blobs.size() - 1);
        put(type, id, widthOf(id));
        break;
    }
    default:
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
    m_utf8 = QByteArray();
    m_utf8Ends = {};
    m_hashes = {};
    m_table = {};
}

QVariant SnapshotColumn::value(int row) const {
    switch (type(row)) {
    case SQLITE_INTEGER:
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

QString fieldKindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Unknown:
        return QStringLiteral("Unknown");
    case FieldKind::Integer:
        return QStringLiteral("Integer");
    case FieldKind::Float:
        return QStringLiteral("Float");
    case FieldKind::Boolean:
        return QStringLiteral("Boolean");
    case FieldKind::Text:
        return QStringLiteral("String");
    case FieldKind::WideText:
        return QStringLiteral("WideString");
    case FieldKind::DateTime:
        return QStringLiteral("DateTime");
    case FieldKind::Blob:
        return QStringLiteral("Blob");
    }
    return QStringLiteral("Unknown");
}

namespace {

// The kind a declared column type stands for; Unknown when the type says nothing (computed columns).
FieldKind kindOfDeclaredType(const char* declared) {
    if (!declared)
        return FieldKind::Unknown;
    const QByteArray type = QByteArray(declared).toUpper();
    auto has = [&](const char* word) { return type.contains(word); };
    if (has("BOOL") || has("YESNO") || type == "BIT")
        return FieldKind::Boolean;
    if (has("DATE") || has("TIME"))
        return FieldKind::DateTime;
    if (has("INT"))
        return FieldKind::Integer;
    if (has("CHAR") || has("CLOB") || has("TEXT") || has("MEMO"))
        return FieldKind::WideText;
    if (has("BLOB") || has("BINARY"))
        return FieldKind::Blob;
    if (has("REAL") || has("FLOA") || has("DOUB") || has("NUMERIC") || has("DECIMAL") || has("MONEY") ||
        has("CURRENCY"))
        return FieldKind::Float;
    return FieldKind::Unknown;
}

// The kind of a computed column, from the values it holds: text beats float beats integer.
FieldKind kindOfValues(const SnapshotColumn& column) {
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

bool accepts(FieldKind declared, FieldKind actual) {
    if (actual == FieldKind::Unknown) // every value null: nothing to mismatch
        return true;
    switch (declared) {
    case FieldKind::Text:
    case FieldKind::WideText:
        return actual == FieldKind::Text || actual == FieldKind::WideText;
    default:
        return declared == actual;
    }
}

QString caseKey(QStringView name) {
    return name.toString().toCaseFolded();
}

bool isNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// One parameter as the statement takes it: null, a date's serial number, or text.
struct Binding {
    QByteArray name; // ":NAME"
    enum Kind { Null, Serial, Text } kind = Null;
    double serial = 0;
    QByteArray text;
};

// Lets the user stop a running open from another thread. sqlite3_interrupt stops a step at once; the
// progress handler also stops a step that begins after the request, which sqlite3_interrupt would miss.
class Interruption {
public:
    void request() {
        const std::lock_guard lock(m_mutex);
        m_requested = true;
        if (m_db)
            sqlite3_interrupt(m_db);
    }
    bool requested() const { return m_requested; }

    // While it lives, a request stops the statements on db.
    class Scope {
    public:
        Scope(Interruption& interruption, sqlite3* db) : m_interruption(interruption), m_db(db) {
            sqlite3_progress_handler(db, 1000, &Interruption::stop, &interruption);
            const std::lock_guard lock(interruption.m_mutex);
            interruption.m_db = db;
        }
        ~Scope() {
            {
                const std::lock_guard lock(m_interruption.m_mutex);
                m_interruption.m_db = nullptr;
            }
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Interruption& m_interruption;
        sqlite3* m_db;
    };

private:
    static int stop(void* interruption) { return static_cast<Interruption*>(interruption)->requested(); }

    std::mutex m_mutex;
    std::atomic<bool> m_requested = false;
    sqlite3* m_db = nullptr; // while a statement may run on it
};

WaitHook& installedWaitHook() {
    static WaitHook hook;
    return hook;
}

// Runs work through the installed hook. A build of SQLite without its mutexes must not be used from
// two threads, so there the work runs here.
void runWaiting(const std::function<void()>& work, const std::function<void()>& interrupt) {
    if (installedWaitHook() && sqlite3_threadsafe())
        installedWaitHook()(work, interrupt);
    else
        work();
}

// Reads the command's snapshot of the file and steps the statement into a fresh result. Runs on the
// wait hook's thread: it touches the connection and SQLite, nothing else of the caller's.
std::unique_ptr<Snapshot> runStatement(Connection& connection, const QByteArray& text,
                                       const std::vector<Binding>& parameters, const QString& name,
                                       Interruption& interruption) {
    const std::shared_ptr<const FileSnapshot> file = connection.snapshot();
    if (interruption.requested())
        throw Cancelled();
    sqlite3* db = file->database();
    const Interruption::Scope stoppable(interruption, db);
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr);
    SqliteStatement statement(raw);
    checkSqlite(db, prepared, name);
    if (!statement)
        throw DbError(QStringLiteral("%1: The query holds no SQL statement").arg(name));

    for (const Binding& parameter : parameters) {
        const int index = sqlite3_bind_parameter_index(statement.get(), parameter.name.constData());
        if (index == 0)
            continue;
        switch (parameter.kind) {
        case Binding::Null:
            checkSqlite(db, sqlite3_bind_null(statement.get(), index), name);
            break;
        case Binding::Serial:
            checkSqlite(db, sqlite3_bind_double(statement.get(), index, parameter.serial), name);
            break;
        case Binding::Text:
            checkSqlite(db,
                        sqlite3_bind_text(statement.get(), index, parameter.text.constData(),
                                          int(parameter.text.size()), SQLITE_STATIC),
                        name);
            break;
        }
    }

    auto snapshot = std::make_unique<Snapshot>();
    snapshot->fileStamp = file->fileStamp();
    const int columns = sqlite3_column_count(statement.get());
    snapshot->columns.resize(std::size_t(columns));
    for (int c = 0; c < columns; ++c) {
        snapshot->columns[std::size_t(c)].name = QString::fromUtf8(sqlite3_column_name(statement.get(), c));
        const char* table = sqlite3_column_table_name(statement.get(), c);
        const char* origin = sqlite3_column_origin_name(statement.get(), c);
        // A column of serial dates reads as dates, whatever its declared type.
        const bool dates =
            table && origin && file->holdsDates(QString::fromUtf8(table), QString::fromUtf8(origin));
        snapshot->columns[std::size_t(c)].kind =
            dates ? FieldKind::DateTime : kindOfDeclaredType(sqlite3_column_decltype(statement.get(), c));
    }
    for (;;) {
        const int rc = sqlite3_step(statement.get());
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_INTERRUPT && interruption.requested())
            throw Cancelled();
        checkSqlite(db, rc, name);
        for (int c = 0; c < columns; ++c)
            snapshot->columns[std::size_t(c)].append(statement.get(), c);
        ++snapshot->rows;
    }
    // A request that came as the last row was read still ends the command.
    if (interruption.requested())
        throw Cancelled();
    for (auto& column : snapshot->columns) {
        column.finish();
        if (column.kind == FieldKind::Unknown)
            column.kind = kindOfValues(column);
    }
    return snapshot;
}

// The parameters as the statement takes them, read on the caller's thread.
std::vector<Binding> bindingsOf(const std::vector<std::unique_ptr<Parameter>>& parameters) {
    std::vector<Binding> result;
    for (const auto& parameter : parameters) {
        Binding binding;
        binding.name = (":" + parameter->name()).toUtf8();
        const QVariant& value = parameter->value();
        if (value.isNull()) {
            binding.kind = Binding::Null;
        } else if (const auto date = text::parseShortDate(value.toString())) {
            // The text of a date in the user's short date format is compared as that date, as the
            // billing file's own engine reads it.
            binding.kind = Binding::Serial;
            binding.serial = text::toSerialDate(*date);
        } else {
            binding.kind = Binding::Text;
            binding.text = value.toString().toUtf8();
        }
        result.push_back(std::move(binding));
    }
    return result;
}

} // namespace

WaitHook setWaitHook(WaitHook hook) {
    return std::exchange(installedWaitHook(), std::move(hook));
}

// --- Field -------------------------------------------------------------------------------------

Field::Field(FieldDef def, Query& query, int column)
    : m_def(std::move(def)), m_query(query), m_column(column) {}

QVariant Field::value() const {
    if (m_def.calculated)
        return m_query.m_calcValues.at(std::size_t(m_column));
    const Snapshot* snapshot = m_query.m_snapshot.get();
    if (!snapshot || m_query.eof())
        return QVariant();
    const QVariant v = snapshot->columns.at(std::size_t(m_column)).value(m_query.m_row);
    if (m_def.kind == FieldKind::DateTime && !v.isNull() && v.typeId() != QMetaType::QString)
        return QVariant(text::fromSerialDate(v.toDouble()));
    return v;
}

const SnapshotColumn* Field::stored() const {
    const Snapshot* snapshot = m_query.m_snapshot.get();
    if (m_def.calculated || m_def.kind == FieldKind::DateTime || !snapshot || m_query.m_row >= snapshot->rows)
        return nullptr;
    return &snapshot->columns[std::size_t(m_column)];
}

bool Field::isNull() const {
    if (const SnapshotColumn* column = stored())
        return column->type(m_query.m_row) == SQLITE_NULL;
    return value().isNull();
}

std::optional<double> Field::storedNumber() const {
    const SnapshotColumn* column = stored();
    if (!column)
        return std::nullopt;
    const int row = m_query.m_row;
    const bool boolean = column->kind == FieldKind::Boolean;
    switch (column->type(row)) {
    case SQLITE_INTEGER:
        return boolean ? double(column->integer(row) != 0) : double(column->integer(row));
    case SQLITE_FLOAT:
        return boolean ? double(column->real(row) != 0.0) : column->real(row);
    default:
        return std::nullopt;
    }
}

QString Field::asString() const {
    if (const SnapshotColumn* column = stored()) {
        const int row = m_query.m_row;
        switch (column->type(row)) {
        case SQLITE_TEXT:
            return column->text(row);
        case SQLITE_NULL:
            return {};
        case SQLITE_FLOAT:
            if (column->kind != FieldKind::Boolean)
                return QString::number(column->real(row), 'g', 15);
            break;
        default:
            break;
        }
    }
    const QVariant v = value();
    switch (v.typeId()) {
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
        return text::formatDateTime(v.toDateTime());
    default:
        return v.toString();
    }
}

qint32 Field::asInteger() const {
    const QVariant v = value();
    if (v.isNull())
        return 0;
    bool ok = false;
    double number = 0;
    if (v.typeId() == QMetaType::QString) {
        number = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    } else {
        number = v.toDouble();
    }
    const double rounded = std::round(number);
    if (!(rounded >= std::numeric_limits<qint32>::min() && rounded <= std::numeric_limits<qint32>::max()))
        throw DbError(QStringLiteral("%1: value of field '%2' is out of the integer range")
                          .arg(m_query.objectName(), name()));
    return qint32(rounded);
}

double Field::asFloat() const {
    if (const std::optional<double> number = storedNumber())
        return *number;
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double number = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        return number;
    }
    if (v.typeId() == QMetaType::QDateTime)
        return text::toSerialDate(v.toDateTime());
    return v.toDouble();
}

bool Field::asBoolean() const {
    if (const SnapshotColumn* column = stored()) {
        const int row = m_query.m_row;
        switch (column->type(row)) {
        case SQLITE_NULL:
            return false;
        case SQLITE_INTEGER:
            return column->integer(row) != 0;
        case SQLITE_FLOAT:
            return column->real(row) != 0.0;
        default:
            break;
        }
    }
    const QVariant v = value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
               s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || (s.toDouble() != 0.0);
    }
    return v.toDouble() != 0.0;
}

QDateTime Field::asDateTime() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.isNull() || v.typeId() == QMetaType::QString)
        return {};
    return text::fromSerialDate(v.toDouble());
}

void Field::setAsString(const QString& value) {
    if (!m_def.calculated || !m_query.m_inCalc)
        throw DbError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(m_query.objectName()));
    m_query.m_calcValues.at(std::size_t(m_column)) = value;
}

// --- Query -------------------------------------------------------------------------------------

Query::Query(const QString& name, Connection& connection, QObject* parent)
    : QObject(parent), m_connection(&connection) {
    setObjectName(name);
    m_sql.setOnChange([this] { readParameters(); });
    connect(&connection, &Connection::disconnecting, this, &Query::close);
}

Query::~Query() = default;

Connection& Query::connection() const {
    if (!m_connection)
        fail(QStringLiteral("The query has no connection"));
    return *m_connection;
}

void Query::readParameters() {
    std::vector<std::unique_ptr<Parameter>> found;
    const QString text = m_sql.text();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[') ||
            c == QLatin1Char('`')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const qsizetype end = text.indexOf(close, i + 1);
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(text.at(i + 1))) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(text.at(end)))
                ++end;
            const QString name = text.mid(i + 1, end - i - 1);
            const bool known = std::any_of(found.begin(), found.end(), [&](const auto& p) {
                return p->name().compare(name, Qt::CaseInsensitive) == 0;
            });
            if (!known) {
                auto parameter = std::unique_ptr<Parameter>(new Parameter(name));
                for (const auto& old : m_parameters)
                    if (old->name().compare(name, Qt::CaseInsensitive) == 0)
                        parameter->m_value = old->m_value;
                found.push_back(std::move(parameter));
            }
            i = end - 1;
        }
    }
    m_parameters = std::move(found);
}

Parameter& Query::parameterByName(const QString& name) {
    for (const auto& parameter : m_parameters)
        if (parameter->name().compare(name, Qt::CaseInsensitive) == 0)
            return *parameter;
    fail(QStringLiteral("Parameter '%1' not found").arg(name));
}

void Query::setFieldDefs(std::vector<FieldDef> defs) {
    if (active())
        fail(QStringLiteral("Cannot perform this operation on an open dataset"));
    m_fieldDefs = std::move(defs);
}

void Query::fail(const QString& message) const {
    throw DbError(QStringLiteral("%1: %2").arg(objectName(), message));
}

void Query::open() {
    if (active())
        return;
    Connection& database = connection();
    const QByteArray text = m_sql.text().toUtf8();
    const std::vector<Binding> parameters = bindingsOf(m_parameters);
    const QString name = objectName();
    std::unique_ptr<Snapshot> snapshot;
    std::exception_ptr failure;
    Interruption interruption;
    runWaiting(
        [&] {
            try {
                snapshot = runStatement(database, text, parameters, name, interruption);
            } catch (...) {
                failure = std::current_exception();
            }
        },
        [&] { interruption.request(); });
    if (failure)
        std::rethrow_exception(failure);

    m_snapshot = std::move(snapshot);
    try {
        bindFields();
        indexFields();
    } catch (...) {
        close();
        throw;
    }
    m_row = 0;
    calculate();
}

void Query::bindFields() {
    m_fields.clear();
    m_fieldIndex.clear();
    m_calcValues.clear();
    auto columnIndex = [this](const QString& name) {
        for (std::size_t c = 0; c < m_snapshot->columns.size(); ++c)
            if (m_snapshot->columns[c].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(c);
        return -1;
    };
    if (m_fieldDefs.empty()) {
        for (std::size_t c = 0; c < m_snapshot->columns.size(); ++c) {
            FieldDef def{m_snapshot->columns[c].name, m_snapshot->columns[c].kind};
            m_fields.push_back(std::unique_ptr<Field>(new Field(def, *this, int(c))));
        }
        return;
    }
    for (const FieldDef& def : m_fieldDefs) {
        if (def.calculated) {
            m_fields.push_back(std::unique_ptr<Field>(new Field(def, *this, int(m_calcValues.size()))));
            m_calcValues.emplace_back();
            continue;
        }
        const int column = columnIndex(def.name);
        if (column < 0)
            fail(QStringLiteral("Field '%1' not found").arg(def.name));
        const FieldKind actual = m_snapshot->columns[std::size_t(column)].kind;
        if (!accepts(def.kind, actual))
            fail(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                     .arg(def.name, fieldKindName(def.kind), fieldKindName(actual)));
        m_fields.push_back(std::unique_ptr<Field>(new Field(def, *this, column)));
    }
}

void Query::indexFields() {
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fieldIndex.insert(caseKey(m_fields[i]->name()), int(i));
}

void Query::close() {
    m_fields.clear();
    m_fieldIndex.clear();
    m_calcValues.clear();
    m_snapshot.reset();
    m_row = 0;
}

void Query::calculate() {
    if (m_calcValues.empty())
        return;
    for (QVariant& value : m_calcValues)
        value = QVariant();
    if (!m_onCalcFields || eof())
        return;
    m_inCalc = true;
    try {
        m_onCalcFields(*this);
    } catch (...) {
        m_inCalc = false;
        throw;
    }
    m_inCalc = false;
}

io::FileStamp Query::fileStamp() const {
    return m_snapshot ? m_snapshot->fileStamp : io::FileStamp();
}

int Query::recordCount() const {
    return m_snapshot ? m_snapshot->rows : 0;
}

bool Query::eof() const {
    return m_row >= recordCount();
}

void Query::first() {
    moveTo(0);
}

void Query::next() {
    if (!eof())
        moveTo(m_row + 1);
}

void Query::moveTo(int row) {
    if (!active())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    m_row = std::clamp(row, 0, recordCount());
    calculate();
}

int Query::fieldIndex(QStringView name) const {
    return m_fieldIndex.value(caseKey(name), -1);
}

Field* Query::findField(QStringView name) {
    const int index = fieldIndex(name);
    return index < 0 ? nullptr : m_fields[std::size_t(index)].get();
}

Field& Query::fieldByName(QStringView name) {
    if (Field* field = findField(name))
        return *field;
    fail(QStringLiteral("Field '%1' not found").arg(name));
}

} // namespace yvo::db
