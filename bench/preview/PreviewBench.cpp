// The preview window on a long report: the Detailed report over a billing file, every category
// ticked and the whole date range, in a 1280 x 1024 window offscreen.
// (1) Scrolling page 1 to the last: the End key once, then every page with Page Down, each step
//     repainting what is in view.
// (2) Finding a name on the last page: typed key by key, each key a search over the pages, then
//     the step back from the first page that brings its match on the last page into view; then
//     finding "1", found on nearly every line.
//
//   bench-preview FILE.mdb

#include "app/ReportPreparation.h"
#include "bench/support/BenchSupport.h"
#include "data/YVODataModule.h"
#include "platform/db/ProgramFile.h"
#include "platform/db/Query.h"
#include "platform/preview/Document.h"
#include "platform/preview/FindBar.h"
#include "platform/preview/PageView.h"
#include "platform/preview/PreviewWindow.h"
#include "platform/report/Report.h"
#include "platform/text/Regional.h"
#include "reports/RptDetailForm.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs step and repaints the pages in view; returns the milliseconds both took.
template <typename Step> double timed(yvo::preview::PreviewWindow& window, Step step) {
    const auto start = Clock::now();
    step();
    window.pageView().viewport()->repaint();
    return msSince(start);
}

// Sets the find text and runs the event loop, repainting, until every page is searched; returns the
// milliseconds that took, and in held the longest the event loop was kept from other events at once.
double searched(yvo::preview::PreviewWindow& window, const QString& text, double& held) {
    yvo::preview::FindBar& find = window.findBar();
    const auto start = Clock::now();
    held = timed(window, [&] { find.setText(text); });
    while (find.searching())
        held = std::max(held, timed(window, [] { QCoreApplication::processEvents(); }));
    return msSince(start);
}

void bench(const QString& fileName) {
    const yvo::bench::ProgramFolder folder(fileName);
    TdmYVO yvo;
    yvo.DataModuleCreate();
    TFrptDetail detail;
    detail.bindDataSet(yvo.QDetailReport);
    const std::vector<qint32> codes = yvo::bench::allCategoryCodes(yvo);
    yvo::db::Query& query = *yvo.QDetailReport;
    yvo::app::applyCategoryFilter(query.sql(), codes, std::vector<bool>(codes.size(), true));
    query.parameterByName(QStringLiteral("DATE1")).setValue(yvo::text::formatShortDate({1900, 1, 1}));
    query.parameterByName(QStringLiteral("DATE2")).setValue(yvo::text::formatShortDate({2100, 12, 31}));
    query.close();
    query.open();

    yvo::preview::PreviewWindow window;
    window.resize(1280, 1024);
    window.show();
    auto start = Clock::now();
    window.generate(*detail.QRClient);
    while (window.generating())
        QCoreApplication::processEvents();
    const int pages = window.pageCount();
    std::printf("Detailed report over %s: %d rows, %d pages laid out in %.1f s\n", qPrintable(fileName),
                query.recordCount(), pages, msSince(start) / 1000);
    QApplication::processEvents();

    const double end = timed(window, [&] { QTest::keyClick(&window, Qt::Key_End); });
    std::printf("End key, page 1 to %d: %.1f ms (now on page %d)\n", pages, end, window.currentPage() + 1);
    window.showPage(0);
    double total = 0;
    double slowest = 0;
    for (int page = 1; page < pages; ++page) {
        const double ms = timed(window, [&] { QTest::keyClick(&window, Qt::Key_PageDown); });
        total += ms;
        slowest = std::max(slowest, ms);
    }
    std::printf("Page Down through every page: %.1f s in all, %.2f ms a page on average, %.1f ms at most "
                "(now on page %d)\n",
                total / 1000, total / (pages - 1), slowest, window.currentPage() + 1);

    // A company on the last page: its longest text of words of letters that no caption has.
    const std::shared_ptr<const yvo::report::Page> last = window.document().page(pages - 1);
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z]+( [A-Za-z]+)+$"));
    QString name;
    for (const yvo::report::TextItem* text : last->texts())
        if (letters.match(text->text()).hasMatch() && !text->text().startsWith(QLatin1String("Total")) &&
            text->text().size() > name.size())
            name = text->text();
    window.showPage(0);
    QApplication::processEvents();
    yvo::preview::FindBar& find = window.findBar();
    // The name typed key by key: the first key reads every page, each later one only the pages
    // that may hold the text so far. A search runs in slices, so a key typed meanwhile waits for
    // one slice at most.
    double held = 0;
    const double firstKey = searched(window, name.left(1), held);
    double mostHeld = held;
    double laterKeys = 0;
    double slowestKey = 0;
    for (qsizetype typed = 2; typed <= name.size(); ++typed) {
        const double ms = searched(window, name.left(typed), held);
        laterKeys += ms;
        slowestKey = std::max(slowestKey, ms);
        mostHeld = std::max(mostHeld, held);
    }
    std::printf(
        "Find \"%s\" typed key by key: every page searched %.1f ms after the first key, %.1f ms after "
        "each later key on average, %.1f ms at most (%s); the window held %.1f ms at most at once\n",
        qPrintable(name), firstKey, laterKeys / double(name.size() - 1), slowestKey,
        qPrintable(find.statusText()), mostHeld);
    // From the first page, going back wraps round to the last match: the one on the last page.
    const double step = timed(window, [&] { find.findPrevious(); });
    std::printf("To the match on the last page: %.1f ms (now on page %d)\n", step, window.currentPage() + 1);
    // The first character typed of an amount: matches on nearly every line of every page.
    const double digit = searched(window, QStringLiteral("1"), held);
    std::printf("Find \"1\": every page searched in %.1f ms (%s), the window held %.1f ms at most at once, "
                "peak memory %.0f MB\n",
                digit, qPrintable(find.statusText()), held,
                double(yvo::bench::statusBytes("VmHWM")) / (1024 * 1024));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-preview FILE.mdb\n");
        return 2;
    }
    bench(QString::fromLocal8Bit(argv[1]));
    return 0;
}
