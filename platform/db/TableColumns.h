#pragma once
// A table and the columns of it that are read, by name (matched ignoring case). Said by the owner of
// a source (the data layer names what its queries and its check read), so that a source that converts
// the file (an Access file) copies only those; a native file is copied page for page, whole.

#include <QString>
#include <QStringList>
#include <vector>

namespace yvo::db {

struct TableColumns {
    QString table;
    QStringList columns; // empty: every column
};

using TablesRead = std::vector<TableColumns>;

} // namespace yvo::db
