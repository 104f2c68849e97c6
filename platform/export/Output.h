#pragma once
// Writing one spreadsheet file into an output target that is already open.

#include <QString>
#include <functional>

class QIODevice;

namespace yvo::io {
class OutputTarget;
}

namespace yvo::exporting {

// Runs write on the target's device and commits it. Any error is rethrown as std::runtime_error
// "Cannot write <fileName>: <reason>"; the target then stays as it was.
void writeInto(io::OutputTarget& target, const QString& fileName,
               const std::function<void(QIODevice&)>& write);

} // namespace yvo::exporting
