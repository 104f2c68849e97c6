/*
 * Translates between field kinds and SQLite column declarations: a display name for each kind, the
 * kind a declared type suggests, and whether a declared kind accepts the kind a column turned out
 * to have.
 */
#include "platform/db/FieldKind.h"

#include <QByteArray>
#include <sqlite3.h>

namespace yvo::db {

// Text and WideText are named "String" and "WideString". The return after the switch covers values
// outside the enumerators.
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

// The tests run in order and the first match wins, case-insensitively, on substrings. "TIMESTAMP"
// gives DateTime, "BIGINT" gives Integer, "varchar(40)" gives WideText. "BIT" counts as Boolean
// only as the whole type. Text is never returned, only WideText.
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


// An Unknown declared kind accepts only an all-null column, because any other actual kind fails
// the equality test.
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

} // namespace yvo::db
