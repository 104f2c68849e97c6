#pragma once
// The kinds of value a field holds, the kind a column's declared type stands for, and which kinds a
// declared field accepts.

#include <QString>

namespace yvo::db {

enum class FieldKind {
    Unknown, // a computed column whose values are all null
    Integer,
    Float,    // floating point, currency or decimal
    Boolean,  // Yes/No
    Text,     // single-byte text (calculated text fields)
    WideText, // Unicode text
    DateTime,
    Blob,
};
QString fieldKindName(FieldKind kind);

// The kind a declared column type stands for; Unknown when the type says nothing (computed columns).
FieldKind kindOfDeclaredType(const char* declared);
// Whether a field declared as `declared` takes a column of kind `actual`.
bool accepts(FieldKind declared, FieldKind actual);

} // namespace yvo::db
