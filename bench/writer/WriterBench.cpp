// How long the billing program waits for us. A writer process commits one small transaction every
// 20 ms into a copy of FILE while this process runs the three report commands over and over, each
// reading a fresh snapshot (the writer changed the file since the last one). The writer times every
// commit, and apart from it the time it spent waiting for a lock (its busy handler's time, without
// the disk's flushes); the figures are the longest and median of both: alone, while the reports run,
// and while fresh snapshots are read back to back (a cheap command, as many copies as can be made).
// Also times what a fresh snapshot costs: the copy alone, and the check of the copy.
//
//   bench-writer FILE.mdb [--wal] [--seconds N]

#include "app/ReportPreparation.h"
#include "bench/support/BenchSupport.h"
#include "data/BillingCheck.h"
#include "data/OpenAccountDataModule.h"
#include "data/YVODataModule.h"
#include "platform/db/Connection.h"
#include "platform/db/NativeFile.h"
#include "platform/db/ProgramFile.h"
#include "platform/db/Query.h"
#include "platform/db/Source.h"
#include "platform/text/Regional.h"
#include "platform/text/StringList.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

volatile std::sig_atomic_t stopWriter = 0;

struct CommitFigures {
    double longestMs = 0;
    double medianMs = 0;
    double longestWaitMs = 0; // blocked by a lock
    int waited = 0;           // commits that were
    int commits = 0;
    int failed = 0;
};

// The time one statement spent in the busy handler, retrying every millisecond.
struct BusyTime {
    Clock::time_point first;
    Clock::time_point last;
    bool any = false;

    static int handler(void* self, int count) {
        auto& busy = *static_cast<BusyTime*>(self);
        if (count == 0) {
            busy.first = Clock::now();
            busy.any = true;
        }
        if (Clock::now() - busy.first > std::chrono::seconds(30))
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        busy.last = Clock::now();
        return 1;
    }
};

// The writer: commits every 20 ms for `seconds`, then writes its figures to `out`.
[[noreturn]] void runWriter(const QByteArray& path, double seconds, int out) {
    sqlite3* db = nullptr;
    sqlite3_open(path.constData(), &db);
    BusyTime busy;
    sqlite3_busy_handler(db, &BusyTime::handler, &busy);
    std::vector<double> times;
    CommitFigures figures;
    int failed = 0;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (int i = 0; Clock::now() < end; ++i) {
        busy.any = false;
        const auto start = Clock::now();
        const int rc = sqlite3_exec(db,
                                    "INSERT INTO TRANS (CLIENTID, ProductCode, DATE, [Total Amount Due], "
                                    "[Amount Paid]) VALUES (1, 101, 45700, 100, 100)",
                                    nullptr, nullptr, nullptr);
        times.push_back(msSince(start));
        if (busy.any) {
            ++figures.waited;
            figures.longestWaitMs =
                std::max(figures.longestWaitMs,
                         std::chrono::duration<double, std::milli>(busy.last - busy.first).count());
        }
        failed += rc != SQLITE_OK;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    sqlite3_close(db);
    figures.commits = int(times.size());
    figures.failed = failed;
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        figures.longestMs = times.back();
        figures.medianMs = times[times.size() / 2];
    }
    (void)!write(out, &figures, sizeof figures);
    _exit(0);
}

// Starts the writer and returns a function that waits for its figures.
CommitFigures withWriter(const QString& file, double seconds, const std::function<void()>& meanwhile) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        runWriter(QFile::encodeName(file), seconds, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    meanwhile();
    CommitFigures figures;
    (void)!read(pipeEnds[0], &figures, sizeof figures);
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench-writer FILE.mdb [--wal] [--seconds N]\n");
        return 2;
    }
    const bool wal = args.contains(QStringLiteral("--wal"));
    const double seconds = args.indexOf(QStringLiteral("--seconds")) > 0
                               ? args.at(args.indexOf(QStringLiteral("--seconds")) + 1).toDouble()
                               : 20;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // The writer writes into a copy: the file given is never changed.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("YVO.mdb"));
    if (!QFile::copy(args.at(1), file)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(args.at(1)));
        return 1;
    }
    {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(file).constData(), &db);
        sqlite3_exec(db, wal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = DELETE", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
    yvo::db::setProgramFilePath(folder.filePath(QStringLiteral("YVOreport")));

    // What a fresh snapshot costs, the file unchanged: the copy, and the check of the copy.
    double copyMs = 1e300, checkMs = 1e300;
    for (int round = 0; round < 3; ++round) {
        QByteArray stamp;
        auto start = Clock::now();
        yvo::db::FileSnapshot snapshot(yvo::db::copyNativeFile(file, stamp));
        copyMs = std::min(copyMs, msSince(start));
        start = Clock::now();
        yvo::db::checkBillingSnapshot(snapshot, file)(snapshot.database());
        checkMs = std::min(checkMs, msSince(start));
    }
    std::printf("mode %s, fresh snapshot: copy %.1f ms, check %.1f ms (best of 3)\n",
                wal ? "WAL" : "rollback journal", copyMs, checkMs);

    TdmYVO yvo;
    TdmOpenAccount openAccount;
    yvo.DataModuleCreate();
    openAccount.DataModuleCreate();
    const std::vector<qint32> codes = yvo::bench::allCategoryCodes(yvo);
    const std::vector<bool> ticks(codes.size(), true);
    yvo::text::StringList pristine[2];
    pristine[0].assign(yvo.QDetailReport->sql());
    pristine[1].assign(yvo.QSummary->sql());
    yvo::text::StringList totalsSql;
    totalsSql.assign(yvo.QInExDetail->sql());
    auto prepare = [&](yvo::db::Query& q, const yvo::text::StringList& lines) {
        q.close();
        q.sql().assign(lines);
        yvo::app::applyCategoryFilter(q.sql(), codes, ticks);
        q.parameterByName(QStringLiteral("DATE1")).setValue(QStringLiteral("1/1/2025"));
        q.parameterByName(QStringLiteral("DATE2")).setValue(QStringLiteral("12/31/2026"));
        q.open();
    };

    const CommitFigures idle = withWriter(file, std::min(seconds, 5.0), [] {});
    int commands = 0;
    double longestCommandMs = 0;
    const CommitFigures busy = withWriter(file, seconds, [&] {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds - 0.5);
        while (Clock::now() < end) {
            for (int report = 0; report < 3; ++report) {
                const auto start = Clock::now();
                if (report < 2) {
                    const yvo::db::SnapshotScope snapshot(*yvo.ADOC);
                    prepare(report == 0 ? *yvo.QDetailReport : *yvo.QSummary, pristine[report]);
                    prepare(*yvo.QInExDetail, totalsSql);
                } else {
                    const yvo::db::SnapshotScope snapshot(*openAccount.ADOC);
                    openAccount.QOpenAccount->close();
                    openAccount.QOpenAccount->open();
                }
                longestCommandMs = std::max(longestCommandMs, msSince(start));
                ++commands;
            }
        }
    });
    // Reads back to back, the cheapest command there is: a fresh copy as often as it can be made.
    int reads = 0;
    const CommitFigures copying = withWriter(file, seconds, [&] {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds - 0.5);
        while (Clock::now() < end) {
            const yvo::db::SnapshotScope snapshot(*yvo.ADOC);
            prepare(*yvo.QInExDetail, totalsSql);
            ++reads;
        }
    });
    for (const auto& [name, f] :
         {std::pair{"writer alone:       ", idle}, std::pair{"writer with reports:", busy},
          std::pair{"writer with reads:  ", copying}})
        std::printf("%s %4d commits, %d failed; commit median %.1f ms, longest %.1f ms; "
                    "%d waited for a lock, longest wait %.1f ms\n",
                    name, f.commits, f.failed, f.medianMs, f.longestMs, f.waited, f.longestWaitMs);
    std::printf("%d report commands, the longest %.0f ms; %d reads back to back\n", commands,
                longestCommandMs, reads);
    return 0;
}
