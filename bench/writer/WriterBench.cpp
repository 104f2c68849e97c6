// How long the billing program waits for us. A writer process commits one small transaction every
// 20 ms into a copy of FILE while this process runs the three report commands over and over, each
// reading a fresh snapshot (the writer changed the file since the last one). The writer times every
// commit; the figures are its longest and median commit, with and without reports running.
// Also times what a fresh snapshot costs: the copy alone, and the check of the copy.
//
//   bench-writer FILE.mdb [--wal] [--seconds N]

#include "app/ReportPreparation.h"
#include "bench/support/BenchSupport.h"
#include "data/OpenAccountDataModule.h"
#include "data/YVODataModule.h"
#include "platform/db/BillingCheck.h"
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
    int commits = 0;
    int failed = 0;
};

// The writer: commits every 20 ms for `seconds`, then writes its figures to `out`.
[[noreturn]] void runWriter(const QByteArray& path, double seconds, int out) {
    sqlite3* db = nullptr;
    sqlite3_open(path.constData(), &db);
    sqlite3_busy_timeout(db, 30000);
    std::vector<double> times;
    int failed = 0;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (int i = 0; Clock::now() < end; ++i) {
        const auto start = Clock::now();
        const int rc = sqlite3_exec(db,
                                    "INSERT INTO TRANS (CLIENTID, ProductCode, DATE, [Total Amount Due], "
                                    "[Amount Paid]) VALUES (1, 101, 45700, 100, 100)",
                                    nullptr, nullptr, nullptr);
        times.push_back(msSince(start));
        failed += rc != SQLITE_OK;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    sqlite3_close(db);
    CommitFigures figures;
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
        yvo::db::checkBillingSnapshot(snapshot, file);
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
    std::printf("writer alone:        %4d commits, %d failed, median %.1f ms, longest %.1f ms\n", idle.commits,
                idle.failed, idle.medianMs, idle.longestMs);
    std::printf("writer with reports: %4d commits, %d failed, median %.1f ms, longest %.1f ms "
                "(%d report commands, longest %.0f ms)\n",
                busy.commits, busy.failed, busy.medianMs, busy.longestMs, commands, longestCommandMs);
    return 0;
}
