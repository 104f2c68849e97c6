#pragma once
// Where every output file goes (PDF and any later format, from the preview and from the tools).
// No output may land on the billing file or on one of its side files (-wal, -shm, -journal), however
// its path is spelled: through "." and "..", symbolic links or a hard link. A target that exists and
// is not a regular file (a FIFO, a device such as /dev/stdout) is written into and never replaced; a
// regular file is written to a temporary file beside it that replaces it only when complete.

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QIODevice;

namespace yvo::io {

class TemporaryPath;

// Registers a billing file: from now on no output may be written to it or to its side files, whether
// these exist or not. A connection calls it when it opens the file. Safe from any thread.
void protectBillingFile(const QString& fileName);

// Whether two output names lead to one file, however spelled: through "." and "..", symbolic links
// (also to a file that does not exist yet) or a hard link.
bool sameFile(const QString& first, const QString& second);

// One output file being written. Throws std::runtime_error with one message naming the file
// ("Cannot write <file>: <reason>") when the target is refused or cannot be written.
class OutputTarget {
public:
    // Checks the target and opens it; nothing is created or changed when it is refused.
    explicit OutputTarget(const QString& fileName);
    ~OutputTarget(); // without commit(), a temporary file is removed and the target left as it was
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    QIODevice& device();
    // Finishes the output: a regular file is checked again and replaced by the temporary one.
    void commit();

private:
    QString m_fileName; // as given, for messages
    QString m_path;     // the target with its links followed
    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<TemporaryPath> m_temporary; // the temporary file beside a regular target
};

// Runs write on the target's device and commits it. Any error is rethrown as std::runtime_error
// "Cannot write <fileName>: <reason>"; the target then stays as it was.
void writeInto(OutputTarget& target, const QString& fileName, const std::function<void(QIODevice&)>& write);

// Refuses two outputs on one file, which would leave only the one written last. Each output is a
// pair of what asks for it (such as "--pdf") and its file name. Throws std::invalid_argument
// "--pdf and --yvr name the same file out: each output needs a file of its own".
void checkSeparateFiles(const std::vector<std::pair<QString, QString>>& outputs);

// The user running the program, the author that saved files name: the login name, else $USER.
QString userName();

} // namespace yvo::io
