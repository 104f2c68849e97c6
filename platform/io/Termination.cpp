#include "platform/io/Termination.h"

#include <QFile>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace yvo::io {

namespace {

// Paths as the file system takes them, each owned by its TemporaryPath; read by the signal handler,
// which may only call async-signal-safe functions (unlink, rmdir, signal, raise).
std::array<std::atomic<char*>, 32> registered{};

extern "C" void removeAndEnd(int signalNumber) {
    // Files first, so a folder registered before the file in it is empty when its turn comes.
    for (auto& slot : registered)
        if (char* path = slot.load())
            ::unlink(path);
    for (auto& slot : registered)
        if (char* path = slot.load())
            ::rmdir(path);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

void removeTemporariesOnTermination() {
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction action {};
        action.sa_handler = removeAndEnd;
        sigemptyset(&action.sa_mask);
        for (int blocked : {SIGTERM, SIGHUP, SIGINT})
            sigaddset(&action.sa_mask, blocked);
        sigaction(signalNumber, &action, nullptr);
    }
}

TemporaryPath::TemporaryPath(const QString& path) {
    char* copy = ::strdup(QFile::encodeName(path).constData());
    if (!copy)
        return;
    for (std::size_t slot = 0; slot < registered.size(); ++slot) {
        char* empty = nullptr;
        if (registered[slot].compare_exchange_strong(empty, copy)) {
            m_slot = int(slot);
            return;
        }
    }
    std::free(copy);
}

TemporaryPath::~TemporaryPath() {
    if (m_slot >= 0)
        std::free(registered[std::size_t(m_slot)].exchange(nullptr));
}

} // namespace yvo::io
