// A preview knows the state of the billing file its pages came from. When the file changes while
// the preview is open, a bar above the pages says so, and its button or F5 runs the same command
// with the same choices into the same window. A saved report says when and from which file it was
// made, and offers the same when that file has changed. The file's watch is triggered by hand where
// the test changes the file itself, and left to the file system's notices for a file replaced.
#include "platform/io/FileWatch.h"
#include "platform/preview/LinkControl.h"
#include "platform/preview/StaleBar.h"
#include "platform/ui/ColorBitBtn.h"
#include "tests/e2e/Program.h"

#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <sqlite3.h>

using namespace yvo::test;
using yvo::preview::PreviewWindow;
using yvo::preview::StaleBar;

namespace {

// Two clients, an income and an expense category, transactions in March 2024.
const QString kBilling =
    QStringLiteral("INSERT INTO INEXTB VALUES (1, 'Consulting', 'IN'), (4, 'Travel', 'EX');"
                   "INSERT INTO CLIENTS VALUES (1, 'Anna', 'Smith', 'Acme', 0, 0, 0),"
                   "                           (2, 'Bob', 'Jones', 'Books', 0, 0, 0);"
                   "INSERT INTO TRANS VALUES (1, 1, 1, 45352, 1500, 1000)," // 3/1/2024
                   "                         (2, 2, 4, 45361, 300, 300);"); // 3/10/2024
// A travel expense of Anna's on 3/20/2024: the totals line of March changes.
const QString kNewTravel = QStringLiteral("INSERT INTO TRANS VALUES (9, 1, 4, 45371, 70, 10);");
const QString kBefore = QStringLiteral("Net Income : $1,000.00 - $300.00 = $700.00");
const QString kAfter = QStringLiteral("Net Income : $1,000.00 - $310.00 = $690.00");

QStringList allLines(const PreviewWindow& window) {
    QStringList result;
    for (int i = 0; i < window.pageCount(); ++i)
        result << lines(*window.document().page(i));
    return result;
}

void finish(const PreviewWindow& window) {
    while (window.generating())
        QCoreApplication::processEvents();
}

// Handles events for a while, as the program does between a user's actions.
void idle(int ms) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Replaces the billing file as some writers save: a changed copy renamed over it.
void replaceFile(const BillingFixture& file, const QString& sql) {
    const QString copy = file.file() + QStringLiteral(".new");
    ASSERT_TRUE(QFile::copy(file.file(), copy));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(copy).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file.file()).constData()),
              0);
}

// The program with the real preview window; a watchdog closes windows a failing test leaves open.
struct WindowedProgram {
    Program program{kBilling};
    std::unique_ptr<yvo::report::PreviewHost> recording =
        yvo::report::setPreviewHost(std::make_unique<yvo::preview::PreviewWindowHost>());
    QTimer watchdog;

    WindowedProgram() {
        Program::typeDates("3/1/2024", "3/31/2024");
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            for (PreviewWindow* window : openPreviewWindows())
                window->close();
        });
        watchdog.start(30000);
    }
    ~WindowedProgram() {
        EXPECT_TRUE(watchdog.isActive()) << "a preview window had to be closed by the watchdog";
        EXPECT_TRUE(program.errors().isEmpty()) << program.errors().join(u'\n').toStdString();
        yvo::report::setPreviewHost(std::move(recording));
    }
};

} // namespace

TEST(FreshData, AChangedFileShowsTheBarAndF5MakesTheNewFiguresInTheSameWindow) {
    WindowedProgram p;
    bool barAtFirst = true, barOnChange = false, buttonOnChange = false, barAfterRun = true;
    QString barText;
    QStringList before, after;
    std::size_t windowsAfterRun = 0, linkControlsAfterRun = 0, linksAfterRun = 0;
    PreviewWindow* first = nullptr;
    PreviewWindow* afterRun = nullptr;
    whenPreviewWindowsOpen(1, [&] {
        PreviewWindow* window = first = openPreviewWindows().at(0);
        StaleBar& bar = window->staleBar();
        ASSERT_NE(bar.watch(), nullptr);
        idle(50);
        bar.watch()->check();
        barAtFirst = bar.isVisibleTo(window);
        before = allLines(*window);

        p.program.file().exec(kNewTravel);
        bar.watch()->check(); // as the file system's notice does
        barOnChange = bar.isVisibleTo(window);
        buttonOnChange = bar.runAgainButton().isVisibleTo(window);
        barText = bar.text();

        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_F5);
        finish(*window);
        windowsAfterRun = openPreviewWindows().size();
        afterRun = openPreviewWindows().at(0);
        after = allLines(*window);
        const auto controls = window->findChildren<yvo::preview::LinkControl*>();
        linkControlsAfterRun = std::size_t(controls.size());
        if (!controls.isEmpty())
            linksAfterRun = controls.front()->linksOn(0).size();
        idle(50);
        bar.watch()->check();
        barAfterRun = bar.isVisibleTo(window);
        window->close();
    });
    Fmain->DetailedReportRzBitBtn->click();

    EXPECT_FALSE(barAtFirst) << "no bar while the file is as it was read";
    EXPECT_TRUE(barOnChange);
    EXPECT_TRUE(buttonOnChange);
    EXPECT_EQ(barText, QStringLiteral("The billing file has changed since this report was made"));
    ASSERT_FALSE(before.isEmpty());
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(before.last(), kBefore);
    EXPECT_EQ(after.last(), kAfter);
    EXPECT_EQ(windowsAfterRun, 1u) << "the report was made again in the same window";
    EXPECT_EQ(afterRun, first);
    EXPECT_FALSE(barAfterRun) << "the new pages are of the file as it is";
    EXPECT_EQ(linkControlsAfterRun, 1u) << "the new run's links replace the last run's";
    EXPECT_GT(linksAfterRun, 0u);
    EXPECT_TRUE(after.contains(QStringLiteral("Paid date between 3/1/2024 to 3/31/2024")));
    // The main window's choices are as they were.
    EXPECT_EQ(Fmain->DTPStart->date(), QDate(2024, 3, 1));
    EXPECT_EQ(Fmain->DTPEnd->date(), QDate(2024, 3, 31));
}

// Each report keeps its own command: a Summary with one category ticked comes again with that one.
TEST(FreshData, TheRunAgainButtonKeepsTheCommandAndItsTicks) {
    WindowedProgram p;
    Program::tickOnly({QStringLiteral("Travel")});
    QStringList before, after;
    whenPreviewWindowsOpen(1, [&] {
        PreviewWindow* window = openPreviewWindows().at(0);
        before = allLines(*window);
        p.program.file().exec(kNewTravel);
        window->staleBar().watch()->check();
        Program::tick(0, true); // the main window's ticks change meanwhile; the report keeps its own
        Program::tick(1, true);
        window->staleBar().runAgainButton().click();
        finish(*window);
        after = allLines(*window);
        window->close();
    });
    Fmain->SummaryReportRzBitBtn->click();
    EXPECT_TRUE(before.contains(QStringLiteral("Travel | 300.00 | 300.00")) ||
                before.join(u'\n').contains(QStringLiteral("Travel")))
        << before.join(u'\n').toStdString();
    EXPECT_FALSE(after.join(u'\n').contains(QStringLiteral("Consulting"))) << after.join(u'\n').toStdString();
    EXPECT_TRUE(after.join(u'\n').contains(QStringLiteral("370.00"))) << after.join(u'\n').toStdString();
}

// A file replaced by renaming a new one over it is noticed by the file system's notices alone; a
// file only read is not.
TEST(FreshData, AFileRenamedOverIsNoticedAndAnUnchangedOneIsNot) {
    WindowedProgram p;
    bool barWhileUnchanged = true, barOnRename = false;
    whenPreviewWindowsOpen(1, [&] {
        PreviewWindow* window = openPreviewWindows().at(0);
        StaleBar& bar = window->staleBar();
        EXPECT_FALSE(bar.watch()->polling()) << "a local file system sends notices";
        EXPECT_FALSE(p.program.file().digest().isEmpty()); // read as another reader would
        idle(300);
        barWhileUnchanged = bar.isVisibleTo(window);
        replaceFile(p.program.file(), kNewTravel);
        const QDeadlineTimer deadline(5000);
        while (!bar.isVisibleTo(window) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        barOnRename = bar.isVisibleTo(window);
        window->close();
    });
    Fmain->OpenInvoicesRzBitBtn->click();
    EXPECT_FALSE(barWhileUnchanged);
    EXPECT_TRUE(barOnRename);
}

// A saved report says when and from which file it was made; when that file has changed, the bar
// offers to make it again, into the same window. A file of the first format says what it knows.
TEST(FreshData, ASavedReportSaysWhereItCameFromAndOffersToRunAgainWhenItsFileChanged) {
    WindowedProgram p;
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("march.yvr"));
    whenPreviewWindowsOpen(1, [&] {
        PreviewWindow* window = openPreviewWindows().at(0);
        window->saveReportFile(saved);
        window->close();
    });
    Fmain->DetailedReportRzBitBtn->click();
    const yvo::report::SavedReport read = yvo::report::readSavedReport(saved);
    EXPECT_EQ(read.info.command.name, QStringLiteral("detailed"));
    EXPECT_EQ(read.info.command.start, QDate(2024, 3, 1));
    EXPECT_EQ(read.info.command.productCodes, (std::vector<qint32>{1, 4}));
    EXPECT_EQ(read.info.fileStamp.file, QFileInfo(p.program.file().file()).absoluteFilePath());
    const QString made =
        QStringLiteral("Saved report made %1 from %2")
            .arg(yvo::text::formatDateTime(read.info.made.toLocalTime()), read.info.billingFile);

    {
        PreviewWindow* window = PreviewWindow::openReportFile(saved);
        idle(50);
        StaleBar& bar = window->staleBar();
        EXPECT_TRUE(bar.isVisibleTo(window));
        EXPECT_EQ(bar.text(), made) << "the file is as it was: no offer";
        EXPECT_FALSE(bar.runAgainButton().isVisibleTo(window));
        window->close();
    }

    p.program.file().exec(kNewTravel);
    {
        PreviewWindow* window = PreviewWindow::openReportFile(saved);
        StaleBar& bar = window->staleBar();
        idle(50);
        EXPECT_EQ(bar.text(),
                  made + QStringLiteral("\nThe billing file has changed since this report was made"));
        ASSERT_TRUE(bar.runAgainButton().isVisibleTo(window));
        EXPECT_EQ(allLines(*window).last(), kBefore);
        bar.runAgainButton().click();
        finish(*window);
        EXPECT_EQ(openPreviewWindows().size(), 1u);
        EXPECT_EQ(allLines(*window).last(), kAfter);
        EXPECT_NE(window->document().report(), nullptr) << "a report of the file as it is now";
        idle(50);
        EXPECT_FALSE(bar.isVisibleTo(window));
        window->close();
    }

    {
        PreviewWindow* window = PreviewWindow::openReportFile(
            QStringLiteral(YVO_SOURCE_DIR "/tests/report/data/detailed-de_DE-v1.yvr"));
        StaleBar& bar = window->staleBar();
        EXPECT_TRUE(bar.text().startsWith(QStringLiteral("Saved report made "))) << bar.text().toStdString();
        EXPECT_EQ(bar.watch(), nullptr);
        EXPECT_FALSE(bar.runAgainButton().isVisibleTo(window));
        const QStringList pages = allLines(*window);
        window->runAgain(); // F5: nothing to run
        EXPECT_EQ(allLines(*window), pages);
        window->close();
    }
    idle(10); // the saved reports' windows delete themselves
}

// A window keeps what its own run was, though the same report is run meanwhile with other dates for
// another window: its name (for Save and Print), its date caption and the command F5 runs again.
TEST(FreshData, EachWindowKeepsItsOwnRunWhenTheSameReportRunsForAnother) {
    WindowedProgram p;
    QString name, caption, captionAfterF5;
    QDate start;
    whenPreviewWindowsOpen(1, [&] {
        PreviewWindow* march = openPreviewWindows().at(0);
        whenPreviewWindowsOpen(2, [&, march] {
            const auto both = openPreviewWindows();
            (both[0] == march ? both[1] : both[0])->close();
        });
        Fmain->DTPStart->setDate(QDate(2024, 4, 1));
        Fmain->DTPEnd->setDate(QDate(2024, 4, 30));
        Fmain->DetailedReportRzBitBtn->click();
        name = march->documentName();
        caption = march->document().info().caption;
        start = march->document().info().command.start;
        march->runAgain();
        finish(*march);
        captionAfterF5 = march->document().info().caption;
        march->close();
    });
    Fmain->DetailedReportRzBitBtn->click();
    EXPECT_EQ(name, QStringLiteral("Detailed Report 3/1/2024 to 3/31/2024"));
    EXPECT_EQ(caption, QStringLiteral("Paid date between 3/1/2024 to 3/31/2024"));
    EXPECT_EQ(start, QDate(2024, 3, 1));
    EXPECT_EQ(captionAfterF5, QStringLiteral("Paid date between 3/1/2024 to 3/31/2024"));
}
