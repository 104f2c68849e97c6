// The preview window, offscreen: pages appear as they are produced, the status bar, the keys,
// and how Report::preview() waits for the window.
#include "platform/preview/PreviewWindow.h"

#include "PreviewFixture.h"
#include "platform/export/Table.h"
#include "platform/io/OutputTarget.h"
#include "platform/preview/FindBar.h"
#include "platform/preview/OutlinePanel.h"
#include "platform/preview/PageView.h"
#include "platform/preview/ThumbnailsPanel.h"
#include "platform/ui/ErrorGuard.h"
#include "tests/support/HostileSavedReports.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>

using namespace yvo::report;
using namespace yvo::preview;

namespace {

using Fixture = yvo::test::PreviewFixture;
using yvo::test::finishGeneration;

// Runs action on the preview window as soon as one is open.
void whenPreviewOpens(std::function<void(PreviewWindow&)> action);

// Returns the first visible PreviewWindow among the top-level widgets, or null when there is none;
// hidden windows are skipped, so a window that has been closed but not yet deleted does not count
// as open.
PreviewWindow* openPreview() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<PreviewWindow*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

void whenPreviewOpens(std::function<void(PreviewWindow&)> action) {
    // Polls every 5 ms from a timer owned by the application, so polling survives the caller's
    // scope and keeps running inside whatever modal or nested event loop the code under test
    // starts.
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (PreviewWindow* window = openPreview()) {
            // Stopping as well as scheduling deletion ensures no second timeout reaches the action
            // before the timer is actually deleted, so the action runs once.
            poll->deleteLater();
            poll->stop();
            action(*window);
        }
    });
    poll->start(5);
}

// Rows without end: a report over them is still being generated whenever a test looks, however fast
// the machine lays pages out.
class EndlessRows : public DataSet {
public:
    // The data set never reaches its end: eof is always false, so a report over it keeps producing
    // pages until the run is cancelled.
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return false; }
    int recordCount() const override { return 1000000; }
    // Only the column "name", matched without regard to case, exists; it is column 0 and its value
    // is the current row number, so each row differs.
    int columnIndex(QStringView name) const override {
        return name.compare(u"name", Qt::CaseInsensitive) == 0 ? 0 : -1;
    }
    QVariant value(int column) const override { return column == 0 ? QVariant(m_row) : QVariant(); }

private:
    int m_row = 0;
};

} // namespace

TEST(PreviewWindow, ShowsTheFirstPageAtOnceAndCountsPagesInTheStatusBar) {
    // Generation has only just started when the first count is taken, so at least one page is
    // required there, not all 100.
    Fixture f(2500); // 25 rows a page: 100 pages
    PreviewWindow window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.generate(f.report);
    EXPECT_GE(window.pageCount(), 1);
    EXPECT_EQ(window.windowTitle(), "Print Preview");
    finishGeneration(window);
    EXPECT_EQ(window.pageCount(), 100);
    EXPECT_EQ(window.statusText(), "Generated 100 % Page 1 of 100");
    EXPECT_FALSE(f.report.isGenerating());

    struct Step {
        int key;
        int page;
    };
    // Pages are 0-based: PageDown at the last page (99) stays at 99 and Home returns to 0, which
    // the status bar shows as "Page 1".
    const Step steps[] = {{Qt::Key_PageDown, 1}, {Qt::Key_PageDown, 2},  {Qt::Key_PageUp, 1},
                          {Qt::Key_End, 99},     {Qt::Key_PageDown, 99}, {Qt::Key_Home, 0}};
    for (const Step& step : steps) {
        QTest::keyClick(&window, Qt::Key(step.key));
        EXPECT_EQ(window.currentPage(), step.page) << step.key;
    }
    EXPECT_EQ(window.statusText(), "Generated 100 % Page 1 of 100");
    bool closed = false;
    QObject::connect(&window, &PreviewWindow::closed, [&] { closed = true; });
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(closed);
}

// A report made again into the same window (Run Again) replaces what the window shows of the last
// run: the page drawn on screen and the contents, even when the new run lists as many groups.
TEST(PreviewWindow, ARunIntoTheSameWindowReplacesThePageShownAndTheContents) {
    Fixture first(10, 5);
    Fixture second(10, 5);
    for (auto& row : second.data.rows()) {
        row[0] = row[0].toString().replace(QStringLiteral("Group"), QStringLiteral("Team"));
        row[1] = row[1].toString().replace(QStringLiteral("Client"), QStringLiteral("Buyer"));
    }
    // Generates into the given window, then runs the event loop once more so layout and paint
    // events posted at the end of generation are handled before the viewport is grabbed; the
    // result pairs that image with the outline's top-level texts.
    const auto shown = [](PreviewWindow& window, Fixture& f) {
        window.generate(f.report);
        finishGeneration(window);
        QCoreApplication::processEvents();
        QStringList contents;
        for (int i = 0; i < window.outline().topLevelItemCount(); ++i)
            contents << window.outline().topLevelItem(i)->text(0);
        return std::pair(window.pageView().viewport()->grab().toImage(), contents);
    };
    PreviewWindow again;
    again.resize(900, 700);
    again.show();
    const auto before = shown(again, first);
    const auto after = shown(again, second);
    // A new window of the same size showing the second run gives the reference image, so a rerun
    // must match it pixel for pixel.
    PreviewWindow fresh;
    fresh.resize(900, 700);
    fresh.show();
    const auto expected = shown(fresh, second);
    EXPECT_EQ(before.second, (QStringList{"Group 1", "Group 2"}));
    EXPECT_EQ(after.second, (QStringList{"Team 1", "Team 2"}));
    EXPECT_NE(after.first, before.first);
    EXPECT_EQ(after.first, expected.first);
}

TEST(PreviewWindow, ClosingWhileGeneratingCancelsTheRun) {
    // No fixture rows are needed; the endless data set keeps the run going, so the close below
    // always happens mid-generation.
    Fixture f(0);
    EndlessRows rows;
    f.report.setDataSet(&rows);
    PreviewWindow window;
    window.show();
    window.generate(f.report);
    ASSERT_TRUE(window.generating());
    window.close();
    EXPECT_FALSE(window.generating());
    EXPECT_FALSE(f.report.isGenerating());
}

// Answers the next file dialog (Save or Open) with fileName of the type nameFilter (the first when
// empty), and a question to replace an existing file with Yes. A dialog the answer leaves open fails
// the test and is closed.
void answerSaveDialog(const QString& fileName, const QString& nameFilter = {}) {
    // State shared by every copy of the poll handler through a shared pointer: the dialog answered
    // and when it was answered, so each file dialog is answered only once and a dialog that stays
    // open can be timed out.
    struct Answer {
        QPointer<QFileDialog> dialog; // the one answered
        QElapsedTimer since;
    };
    auto* poll = new QTimer(QCoreApplication::instance());
    auto answer = std::make_shared<Answer>();
    QObject::connect(poll, &QTimer::timeout, [poll, fileName, nameFilter, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        // A replace question is answered with Yes through a queued click, so the click runs from
        // the message box's own event loop after this handler returns.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QMetaObject::invokeMethod(box->button(QMessageBox::Yes), "click", Qt::QueuedConnection);
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !answer->since.isValid()) {
            answer->dialog = dialog;
            answer->since.start();
            if (!nameFilter.isEmpty()) {
                dialog->selectNameFilter(nameFilter);
                Q_EMIT dialog->filterSelected(nameFilter); // as the file type box says a user's choice
            }
            dialog->selectFile(fileName); // opens the file's folder
            // selectFile leaves the name box alone once the box has the focus, which it takes as
            // soon as the dialog is active (sooner on a busy machine): type the name as a user would.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(fileName);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else if (modal && modal == answer->dialog.data() && answer->since.hasExpired(20'000)) {
            ADD_FAILURE() << "the file dialog stayed open after it was answered with " << fileName.toStdString();
            answer->dialog.clear(); // said once; the dialog closes on the next pass of its loop
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        } else if (!modal && answer->since.isValid()) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(5);
}

TEST(PreviewWindow, SavingNeverWritesOverTheBillingFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("d/sub"));
    // Three paths below reach this file, or its "-wal" companion, through "..", a symbolic link
    // named like a PDF, and "./"; each must be refused by the protection registered below.
    const QString billing = dir.filePath("d/YVO.mdb");
    QFile file(billing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SQLite format 3");
    file.close();
    ASSERT_TRUE(QFile::link(billing, dir.filePath("link.pdf")));
    yvo::io::protectBillingFile(billing);
    QStringList errors;
    // Errors are collected instead of shown, and the previous presenter is restored at the end so
    // later tests see their own errors.
    const auto previous =
        yvo::ui::setErrorPresenter([&errors](const QString&, const QString& text) { errors << text; });

    Fixture f(30);
    PreviewWindow window;
    window.show();
    window.generate(f.report);
    finishGeneration(window);
    for (const QString& target :
         {dir.filePath("d/sub/../YVO.mdb"), dir.filePath("link.pdf"), dir.filePath("d/./YVO.mdb-wal")}) {
        errors.clear();
        answerSaveDialog(target);
        window.saveToPdf();
        ASSERT_EQ(errors.size(), 1) << target.toStdString();
        // The dialog may tidy the name up; the refusal names the billing file.
        EXPECT_TRUE(errors.first().startsWith("Cannot write ")) << errors.first().toStdString();
        EXPECT_TRUE(errors.first().contains(": it is ")) << errors.first().toStdString();
        EXPECT_TRUE(errors.first().contains(billing)) << errors.first().toStdString();
        // The billing file must still hold exactly what was written above, after every refused
        // save.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "SQLite format 3");
        file.close();
        EXPECT_FALSE(QFile::exists(billing + "-wal"));
    }

    errors.clear();
    const QString saved = dir.filePath("d/report.pdf");
    answerSaveDialog(saved);
    window.saveToPdf();
    EXPECT_TRUE(errors.isEmpty());
    QFile pdf(saved);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
    yvo::ui::setErrorPresenter(previous);
}

TEST(PreviewWindow, SavesTheReportsDataAsXlsxOdsOrCsvByType) {
    QTemporaryDir dir;
    const QString billing = dir.filePath("YVO.mdb");
    yvo::io::protectBillingFile(billing);
    QStringList errors;
    const auto previous =
        yvo::ui::setErrorPresenter([&errors](const QString&, const QString& text) { errors << text; });

    Fixture f(3);
    // The lambda is not called here; the window is given it alongside the report as the source of
    // the data that the spreadsheet and CSV types write.
    const yvo::report::DataTable data = [] {
        yvo::exporting::Table table;
        table.title = "Fixture";
        table.columns = {{"Name"}, {"Amount", yvo::exporting::ColumnKind::Amount, "0.00"}};
        table.rows = {{{}, {QString("a, b"), 1.5}}};
        return table;
    };
    PreviewWindow window;
    window.show();
    window.generate(f.report, data);
    finishGeneration(window);

    const auto contents = [](const QString& fileName) {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    answerSaveDialog(dir.filePath("data.xlsx"), "Excel workbooks (*.xlsx)");
    window.saveToPdf();
    EXPECT_TRUE(contents(dir.filePath("data.xlsx")).startsWith("PK")); // a zip package
    // Byte 30 is where a zip local header's fixed part ends when no extra field follows, so the
    // entry name "mimetype" (8 bytes) and its stored content (46 bytes) fill the 54 bytes
    // compared.
    answerSaveDialog(dir.filePath("data.ods"), "OpenDocument spreadsheets (*.ods)");
    window.saveToPdf();
    // A zip package whose first entry is the stored "mimetype".
    EXPECT_EQ(contents(dir.filePath("data.ods")).mid(30, 54),
              "mimetypeapplication/vnd.oasis.opendocument.spreadsheet");
    // The CSV starts with a UTF-8 byte order mark, ends lines with CR LF, quotes "a, b" because it
    // holds a comma, and writes 1.5 as 1.50 per the column's "0.00" format.
    answerSaveDialog(dir.filePath("data.csv"), "CSV files (*.csv)");
    window.saveToPdf();
    EXPECT_EQ(contents(dir.filePath("data.csv")), "\xEF\xBB\xBFName,Amount\r\n\"a, b\",1.50\r\n");
    // Chosen as PDF/A with no suffix typed, the name gains ".pdf", and the file is checked for the
    // PDF/A part in its metadata.
    answerSaveDialog(dir.filePath("kept"), "PDF/A (archive) (*.pdf)");
    window.saveToPdf();
    EXPECT_TRUE(contents(dir.filePath("kept.pdf")).contains("<pdfaid:part>1</pdfaid:part>"));
    // A suffix typed into the name decides the type over the type chosen.
    const struct {
        const char* name;
        const char* chosen;
        const char* startsWith;
    } typed[] = {
        {"typed.yvr", "PDF files (*.pdf)", "\x89YVR"}, {"typed.csv", "PDF files (*.pdf)", "\xEF\xBB\xBFName"},
        {"typed.xlsx", "Saved report (*.yvr)", "PK"},  {"typed.ods", "CSV files (*.csv)", "PK"},
        {"typed.pdf", "CSV files (*.csv)", "%PDF-"},
    };
    // Each name's suffix, not the type chosen in the dialog, decides the bytes the file starts
    // with.
    for (const auto& c : typed) {
        answerSaveDialog(dir.filePath(c.name), c.chosen);
        window.saveToPdf();
        EXPECT_TRUE(contents(dir.filePath(c.name)).startsWith(c.startsWith)) << c.name;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // A link to the billing file, named as a CSV file, is refused.
    ASSERT_TRUE(QFile::link(billing, dir.filePath("link.csv")));
    answerSaveDialog(dir.filePath("link.csv"), "CSV files (*.csv)");
    window.saveToPdf();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("it is the billing database")) << errors.first().toStdString();
    // The link's target was never created, so a refused write leaves it absent.
    EXPECT_FALSE(QFile::exists(billing));
    yvo::ui::setErrorPresenter(previous);
}

// Looks at the next file dialog as it opens, then cancels it.
void inspectFileDialog(std::function<void(QFileDialog&)> look) {
    // Polling stops before look runs, so a look that processes events cannot be re-entered by the
    // next timeout; the dialog is then rejected from its own event loop.
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [poll, look] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            look(*dialog);
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        }
    });
    poll->start(5);
}

// Within a run, Save and Open start in the folder the last of them went to, and Save offers the
// file type it last wrote.
TEST(PreviewWindow, SaveAndOpenRememberTheLastFolderAndFileType) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("kept"));
    const QString kept = QDir(dir.filePath("kept")).absolutePath();
    Fixture f(3);
    const yvo::report::DataTable data = [] {
        yvo::exporting::Table table;
        table.columns = {{"Name"}};
        return table;
    };
    PreviewWindow window;
    window.show();
    window.generate(f.report, data);
    finishGeneration(window);
    // Saving into "kept" as CSV sets what the next Save and Open dialogs start from; "first" has
    // no suffix, so "first.csv" is checked.
    answerSaveDialog(dir.filePath("kept/first"), "CSV files (*.csv)");
    window.saveToPdf();
    ASSERT_TRUE(QFile::exists(dir.filePath("kept/first.csv")));

    QString folder, type, suffix;
    inspectFileDialog([&](QFileDialog& dialog) {
        folder = dialog.directory().absolutePath();
        type = dialog.selectedNameFilter();
        suffix = dialog.defaultSuffix();
    });
    window.saveToPdf();
    EXPECT_EQ(folder, kept);
    EXPECT_EQ(type, "CSV files (*.csv)");
    EXPECT_EQ(suffix, "csv");

    folder.clear();
    inspectFileDialog([&](QFileDialog& dialog) { folder = dialog.directory().absolutePath(); });
    window.openFromDialog();
    EXPECT_EQ(folder, kept);
}

TEST(PreviewWindow, AWholePageFitsWithoutScrollBarsWhateverTheWindowHeight) {
    Fixture f(3);
    PreviewWindow window;
    window.show();
    window.generate(f.report);
    finishGeneration(window);
    PageView* scroll = &window.pageView();
    // Every 7 pixels of height from 500 to 1095, at a fixed width of 1280, the page must fit
    // without either scroll bar.
    for (int height = 500; height <= 1100; height += 7) {
        window.resize(1280, height);
        QCoreApplication::processEvents();
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "window height " << height;
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "window height " << height;
    }
}

TEST(PreviewHost, PreviewReturnsWhenTheWindowIsClosed) {
    // preview does not return until its window closes, so the checks run from the poll inside that
    // wait, and the window is closed there to let preview return.
    installPreviewWindow();
    Fixture f(40);
    QString caption;
    bool maximized = false;
    whenPreviewOpens([&](PreviewWindow& window) {
        caption = window.windowTitle();
        maximized = window.isMaximized();
        window.close();
    });
    yvo::report::preview(f.report);
    EXPECT_EQ(caption, "Print Preview");
    EXPECT_TRUE(maximized);
    EXPECT_EQ(openPreview(), nullptr);
}

namespace {} // namespace

TEST(PreviewHost, APreviewOfTheReportBeingGeneratedReturnsAtOnce) {
    installPreviewWindow();
    Fixture f(0);
    EndlessRows rows;
    f.report.setDataSet(&rows);
    int windowsDuringNestedPreview = -1;
    bool nestedReturned = false;
    // The nested call happens while the endless run is still producing pages; it must return at
    // once and add no second visible window.
    whenPreviewOpens([&](PreviewWindow& window) {
        EXPECT_TRUE(f.report.isGenerating());
        yvo::report::preview(f.report); // a second command for the same report while its pages are produced
        nestedReturned = true;
        windowsDuringNestedPreview = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<PreviewWindow*>(widget) && widget->isVisible())
                ++windowsDuringNestedPreview;
        window.close();
    });
    yvo::report::preview(f.report);
    EXPECT_TRUE(nestedReturned);
    EXPECT_EQ(windowsDuringNestedPreview, 1);
}

TEST(PreviewHost, AnErrorDuringGenerationLeavesPreviewAsAnException) {
    installPreviewWindow();
    Fixture f(3000);
    int calls = 0;
    // The 2000th detail band throws, about 80 pages into the run, so the exception leaves preview
    // mid-generation and neither a window nor a running report may remain.
    f.report.band(u"Detail")->beforePrint = [&](Band&, bool&) {
        if (++calls == 2000)
            throw std::runtime_error("Field 'x' not found");
    };
    EXPECT_THROW(yvo::report::preview(f.report), std::runtime_error);
    EXPECT_EQ(openPreview(), nullptr);
    EXPECT_FALSE(f.report.isGenerating());
}

namespace {

// What pdftotext reads in a PDF file, or what pdfinfo says of it.
QString pdfTool(const QString& tool, const QString& fileName) {
    QProcess process;
    // pdftotext with -layout writes the page text to standard output ("-"); pdfinfo is given just
    // the file; each is waited on for up to 60 seconds.
    process.start(tool, tool == "pdftotext" ? QStringList{"-layout", fileName, "-"} : QStringList{fileName});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfPages(const QString& fileName) {
    const QString info = pdfTool("pdfinfo", fileName);
    const auto at = info.indexOf("Pages:");
    // Keeps only the "Pages:" line with its spacing collapsed, or an empty string when pdfinfo
    // printed none.
    return at < 0 ? QString() : info.mid(at).section('\n', 0, 0).simplified();
}

std::vector<PreviewWindow*> previewWindows() {
    std::vector<PreviewWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<PreviewWindow*>(widget); window && window->isVisible())
            windows.push_back(window);
    return windows;
}

} // namespace

TEST(PreviewWindow, ASavedReportOpensInANewWindowThatWorksLikeAnyOther) {
    QTemporaryDir dir;
    QStringList errors;
    const auto previous =
        yvo::ui::setErrorPresenter([&errors](const QString&, const QString& text) { errors << text; });
    // 600 rows under 30 group headers, each taking a row's room, fill 630 rows; at 25 a page that
    // is 26 pages, the last one page 25.
    Fixture f(600, 20);
    f.report.documentName = "Grouped clients";
    PreviewWindow window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.generate(f.report);
    finishGeneration(window);

    answerSaveDialog(dir.filePath("grouped.yvr"), "Saved report (*.yvr)");
    window.saveToPdf();
    ASSERT_TRUE(QFile::exists(dir.filePath("grouped.yvr"))) << errors.join('\n').toStdString();
    window.savePdf(dir.filePath("direct.pdf"));

    // Ctrl+O opens it beside the window it was asked from, which stays as it was.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    answerSaveDialog(dir.filePath("grouped.yvr"));
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(previewWindows().size(), 2u) << errors.join('\n').toStdString();
    // Tracks the window opened from the saved file, so its deletion after close can be checked.
    QPointer<PreviewWindow> opened =
        previewWindows()[0] == &window ? previewWindows()[1] : previewWindows()[0];
    EXPECT_EQ(window.pageCount(), 26);
    EXPECT_EQ(opened->pageCount(), 26);
    EXPECT_FALSE(opened->generating());
    EXPECT_EQ(opened->windowTitle(), "Grouped clients");
    EXPECT_EQ(opened->documentName(), "Grouped clients");
    EXPECT_EQ(opened->statusText(), "Generated 100 % Page 1 of 26");
    EXPECT_EQ(opened->outline().topLevelItemCount(), window.outline().topLevelItemCount());
    EXPECT_EQ(opened->thumbnails().model()->rowCount(), 26);
    opened->findBar().setText("Client 599");
    yvo::test::finishSearch(opened->findBar());
    EXPECT_EQ(opened->findBar().statusText(), "1 match");
    opened->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(opened));
    QTest::keyClick(opened, Qt::Key_End);
    EXPECT_EQ(opened->currentPage(), 25);
    for (QAction* action : opened->actions())
        if (action->text() == "Print" || action->text() == "Save" || action->text() == "Printer Setup") {
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        }

    // Saved as PDF again, its text and pages are those of the PDF saved directly.
    opened->savePdf(dir.filePath("again.pdf"));
    EXPECT_EQ(pdfTool("pdftotext", dir.filePath("again.pdf")),
              pdfTool("pdftotext", dir.filePath("direct.pdf")));
    EXPECT_EQ(pdfPages(dir.filePath("again.pdf")), "Pages: 26");
    EXPECT_EQ(pdfPages(dir.filePath("direct.pdf")), "Pages: 26");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    opened->close();
    // Deferred deletes are run now, so a window that deletes itself on close is gone before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(opened.isNull());

    // A file that is no saved report gives its message and no window.
    QFile other(dir.filePath("other.yvr"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("%PDF-1.4\n");
    other.close();
    answerSaveDialog(dir.filePath("other.yvr"));
    window.openFromDialog();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(dir.filePath("other.yvr") + " is not a saved report"))
        << errors.first().toStdString();
    EXPECT_EQ(previewWindows().size(), 1u);
    yvo::ui::setErrorPresenter(previous);
}

// The hostile saved reports yvo-export refuses, opened from the preview's Open: one message each,
// no window, nothing drawn, and the process's peak memory far below 512 MB.
TEST(PreviewWindow, AHostileSavedReportGivesOneMessageAndNoWindow) {
    QTemporaryDir dir;
    QStringList errors;
    const auto previous =
        yvo::ui::setErrorPresenter([&errors](const QString&, const QString& text) { errors << text; });
    Fixture f(120, 20);
    PreviewWindow window;
    window.show();
    window.generate(f.report);
    finishGeneration(window);
    const QString good = dir.filePath("good.yvr");
    window.saveReportFile(good);
    QFile read(good);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QString file = dir.filePath("hostile.yvr");
    // Each hostile case is derived from the bytes of a good saved report and carries a reason,
    // printed when its checks fail.
    for (const auto& c : yvo::test::hostileSavedReports(read.readAll())) {
        QFile hostile(file);
        ASSERT_TRUE(hostile.open(QIODevice::WriteOnly));
        hostile.write(c.bytes);
        hostile.close();
        errors.clear();
        answerSaveDialog(file);
        window.openFromDialog();
        ASSERT_EQ(errors.size(), 1) << c.why;
        EXPECT_TRUE(errors.first().startsWith(file + " is damaged"))
            << c.why << ": " << errors.first().toStdString();
        EXPECT_EQ(previewWindows().size(), 1u) << c.why;
    }
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
    // On Linux ru_maxrss is in kilobytes, so 512 * 1024 is 512 MB of peak resident memory.
    EXPECT_LT(usage.ru_maxrss, 512 * 1024);
    yvo::ui::setErrorPresenter(previous);
}
