#pragma once
// The billing program at work: a process of its own that commits one small transaction after another
// into the billing file until it is stopped, in rollback-journal or WAL mode, without waiting for
// the disk (synchronous off), with a pause between commits.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <csignal>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace yvo::test {

class LiveWriter {
public:
    // insert is the SQL of one transaction.
    LiveWriter(const QString& file, bool wal, const char* insert, useconds_t pause = 2000) {
        std::signal(SIGUSR1, [](int) { stopRequested() = 1; });
        const QByteArray path = QFile::encodeName(file);
        m_pid = fork();
        if (m_pid != 0)
            return;
        sqlite3* db = nullptr;
        sqlite3_open(path.constData(), &db);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, wal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = DELETE", nullptr, nullptr,
                     nullptr);
        sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        int failed = 0;
        while (!stopRequested()) {
            failed += sqlite3_exec(db, insert, nullptr, nullptr, nullptr) != SQLITE_OK;
            usleep(pause);
        }
        sqlite3_close(db);
        _exit(std::min(failed, 255));
    }
    ~LiveWriter() {
        if (m_pid > 0)
            stop();
    }
    LiveWriter(const LiveWriter&) = delete;
    LiveWriter& operator=(const LiveWriter&) = delete;

    // Stops the writer and returns the number of its commits that failed.
    int stop() {
        kill(m_pid, SIGUSR1);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    }

private:
    static volatile std::sig_atomic_t& stopRequested() {
        static volatile std::sig_atomic_t stop = 0;
        return stop;
    }
    pid_t m_pid = -1;
};

} // namespace yvo::test
