/*
 * Provides a temporary file beside an output file that is either removed or given the output's
 * name. The constructor creates an empty file with a unique name. publishAs hard-links that file
 * to the output name and then removes the temporary name. The destructor removes whatever
 * temporary name is still held.
 */
#include "tools/yvo-demo-db/TemporaryFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace yvo::demo {

namespace {

std::string systemError(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

} // namespace

TemporaryFile::TemporaryFile(const std::filesystem::path& out) {
    for (int attempt = 0;; ++attempt) {
        std::filesystem::path candidate = out;
        candidate += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        // O_EXCL creates only a new file, so a name already in use is never opened. The descriptor
        // is closed at once because writers reopen the file by its path.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            m_path = std::move(candidate);
            return;
        }
        // A name clash tries the next number, up to 100 names. Any other error ends the attempts
        // straight away.
        if (errno != EEXIST || attempt == 99)
            throw std::runtime_error(systemError("cannot create", candidate));
    }
}

TemporaryFile::~TemporaryFile() {
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}

void TemporaryFile::publishAs(const std::filesystem::path& out) {
    // Unlike rename, link fails with EEXIST instead of replacing a file. Clearing m_path
    // afterwards keeps the destructor from removing anything.
    if (::link(m_path.c_str(), out.c_str()) != 0) {
        if (errno == EEXIST)
            throw OutputExists(out.string() + " already exists; it is left as it is");
        throw std::runtime_error(systemError("cannot create", out));
    }
    ::unlink(m_path.c_str());
    m_path.clear();
}

} // namespace yvo::demo
