#pragma once
// One open's statement run on the command's snapshot of the file, its whole result read into a
// Snapshot; and the query's parameters as the statement binds them.

#include "platform/db/SnapshotColumn.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace yvo::db {

class Connection;
class Interruption;
class Parameter;

// One parameter as the statement takes it: null, a date's serial number, or text.
struct Binding {
    QByteArray name; // ":NAME"
    enum Kind { Null, Serial, Text } kind = Null;
    double serial = 0;
    QByteArray text;
};

// Reads the command's snapshot of the file and steps the statement into a fresh result. With
// awaitCheckedRows, gives the result only once the snapshot's rows have passed the file's check, and
// throws its error when they fail it. Runs on the wait hook's thread: it touches the connection and
// SQLite, nothing else of the caller's.
std::unique_ptr<Snapshot> runStatement(Connection& connection, const QByteArray& text,
                                       const std::vector<Binding>& parameters, const QString& name,
                                       Interruption& interruption, bool awaitCheckedRows);

// The parameters as the statement takes them, read on the caller's thread.
std::vector<Binding> bindingsOf(const std::vector<std::unique_ptr<Parameter>>& parameters);

} // namespace yvo::db
