#pragma once
// Writing one spreadsheet file into an output target that is already open.

#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QIODevice;

namespace yvo::io {
class OutputTarget;
}

namespace yvo::exporting {

// Runs write on the target's device and commits it. Any error is rethrown as std::runtime_error
// "Cannot write <fileName>: <reason>"; the target then stays as it was.
void writeInto(io::OutputTarget& target, const QString& fileName,
               const std::function<void(QIODevice&)>& write);

// The user running the program, the author a spreadsheet names: the login name, else $USER.
QString userName();

// Refuses two outputs on one file, which would leave only the one written last. Each output is a
// pair of what asks for it (such as "--pdf") and its file name. Throws std::invalid_argument
// "--pdf and --yvr name the same file out: each output needs a file of its own".
void checkSeparateFiles(const std::vector<std::pair<QString, QString>>& outputs);

} // namespace yvo::exporting
