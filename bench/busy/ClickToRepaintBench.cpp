// How alive the main window stays while a report command's queries run. The program is started,
// offscreen, on the billing file FOLDER/YVO.mdb with the whole date range and every category ticked;
// each report button is clicked, and the main window is asked to repaint as the click is handled.
// For each command it prints the time from the click to the main window's first repaint, to the
// busy note's first paint (both while the queries still run), and to the end of the queries (the
// preview is skipped). Best of several rounds.
//
//   bench-click-to-repaint FOLDER [--rounds N]

#include "app/MainForm.h"
#include "app/YVOreport.h"
#include "platform/db/ProgramFile.h"
#include "platform/report/PreviewHost.h"
#include "platform/ui/BusyWait.h"
#include "platform/ui/ColorBitBtn.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ErrorGuard.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Notes the first paint of the main window and of the busy note while a query runs.
class PaintWatch : public QObject {
public:
    std::optional<Clock::time_point> window;
    std::optional<Clock::time_point> note;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && yvo::ui::BusyWait::running()) {
            if (watched == Fmain && !window)
                window = Clock::now();
            if (watched->objectName() == QLatin1String(yvo::ui::BusyWait::noteName) && !note)
                note = Clock::now();
        }
        return false;
    }
};

// The end of the queries: the preview is handed the report, and returns at once.
class QueriesDone : public yvo::report::PreviewHost {
public:
    std::optional<Clock::time_point> at;
    void show(yvo::report::Report&, const yvo::report::DataTable&) override { at = Clock::now(); }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: bench-click-to-repaint FOLDER [--rounds N]\n");
        return 2;
    }
    const int at = int(arguments.indexOf(QStringLiteral("--rounds")));
    const int rounds = at > 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : 3;
    yvo::db::setProgramFilePath(QDir(arguments.at(1)).filePath(QStringLiteral("YVOreport")));
    yvo::ui::setErrorPresenter(
        [](const QString&, const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); });
    auto host = std::make_unique<QueriesDone>();
    QueriesDone& done = *host;
    yvo::report::setPreviewHost(std::move(host));
    const yvo::ui::BusyWait busyWait;

    YVOreport program;
    Fmain->show();
    QCoreApplication::processEvents();
    Fmain->DTPStart->setDate(QDate(1900, 1, 1));
    Fmain->DTPEnd->setDate(QDate(2100, 12, 31));
    PaintWatch watch;
    qApp->installEventFilter(&watch);

    std::printf("%-16s %14s %14s %14s\n", "command", "repaint ms", "note ms", "queries ms");
    const std::pair<const char*, QAbstractButton*> commands[] = {
        {"Detailed Report", Fmain->DetailedReportRzBitBtn},
        {"Summary Report", Fmain->SummaryReportRzBitBtn},
        {"Open Invoices", Fmain->OpenInvoicesRzBitBtn},
    };
    for (const auto& [name, button] : commands) {
        double repaint = 1e300, note = 1e300, queries = 1e300;
        for (int round = 0; round < rounds; ++round) {
            watch.window.reset();
            watch.note.reset();
            done.at.reset();
            QTimer::singleShot(0, Fmain, [] { Fmain->update(); });
            const auto start = Clock::now();
            button->click();
            if (!done.at || !watch.window) {
                std::fprintf(stderr, "%s: no preview or no repaint while the queries ran\n", name);
                return 1;
            }
            repaint = std::min(repaint, msSince(start, *watch.window));
            if (watch.note)
                note = std::min(note, msSince(start, *watch.note));
            queries = std::min(queries, msSince(start, *done.at));
            QCoreApplication::processEvents();
        }
        std::printf("%-16s %14.1f %14.1f %14.1f\n", name, repaint, note, queries);
    }
    qApp->removeEventFilter(&watch);
    return 0;
}
