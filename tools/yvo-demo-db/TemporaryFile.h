#pragma once
// A new empty file beside an output file, removed again unless it is published under the output's
// name: the writers of billing files (demo and Access files) fill it and publish it only when complete.

#include <filesystem>
#include <stdexcept>

namespace yvo::demo {

// The output file is there already; it is left as it is.
class OutputExists : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TemporaryFile {
public:
    // Creates OUT.tmp-PID-N beside out; throws std::runtime_error when it cannot.
    explicit TemporaryFile(const std::filesystem::path& out);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Gives the file the name out, never replacing a file of that name (a hard link fails then):
    // throws OutputExists then, std::runtime_error on another failure.
    void publishAs(const std::filesystem::path& out);

private:
    std::filesystem::path m_path;
};

} // namespace yvo::demo
