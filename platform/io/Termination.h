#pragma once
// Temporary files and folders that must not outlive the program: a temporary output beside its target,
// the reader's copy of a billing file. Once the handlers are installed, a termination signal (SIGTERM,
// SIGHUP, SIGINT) removes every one still registered, then ends the program as the signal would.

#include <QString>

namespace yvo::io {

// Installs the handlers for SIGTERM, SIGHUP and SIGINT. A command-line tool calls it at start.
void removeTemporariesOnTermination();

// A temporary file or (empty) folder, registered while this lives. Its owner removes it as usual;
// the registration only covers a termination signal meanwhile.
class TemporaryPath {
public:
    explicit TemporaryPath(const QString& path);
    ~TemporaryPath();
    TemporaryPath(const TemporaryPath&) = delete;
    TemporaryPath& operator=(const TemporaryPath&) = delete;

private:
    int m_slot = -1; // -1 when every slot was taken: then it is not covered
};

} // namespace yvo::io
