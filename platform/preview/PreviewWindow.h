#pragma once
// The print preview: a window that shows a report's pages while they are produced. Its parts
// each read the one Document: the page view (continuous or one page, zoom), the contents and
// thumbnails panels at the side, the find bar below the pages, and above them the bar that says the
// billing file has changed since (StaleBar.h; F5 runs the report again). The toolbar pages, zooms, finds,
// prints through Qt's print dialogs, saves to PDF or a saved report, and opens a saved report in a
// window of its own; its keys work wherever the focus is.
// PreviewWindowHost makes it the target of report::preview(): one window per preview, maximized
// and not modal, and preview() returns when the window has been closed; a report run again from a
// window goes into that window.

#include "platform/report/PreviewHost.h"
#include "platform/report/SavedReport.h"

#include <QMainWindow>
#include <QPrinter>
#include <exception>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace yvo::report {
class Report;
}

namespace yvo::preview {

class Document;
class FindBar;
class OutlinePanel;
class PageView;
class StaleBar;
class ThumbnailsPanel;
struct SaveSource;

class PreviewWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // Shows the window maximized, in front and active, as a report command or Open does.
    void showInFront();

    // Starts a run of report: the first page is shown at once, the others follow from the event
    // loop. An exception from the run stops it and closes the window; error() has it.
    // data: the report's rows for Save as a spreadsheet; empty when it offers none.
    void generate(report::Report& report, report::DataTable data = {});
    // Shows the pages of a saved report: a window like any other, without a report to run again.
    void open(report::SavedReport saved);
    bool generating() const;
    std::exception_ptr error() const;

    const Document& document() const { return *m_document; }
    int pageCount() const;
    int currentPage() const; // 0-based
    void showPage(int index);
    QString statusText() const; // what the status bar says, for tests and tools

    PageView& pageView() const { return *m_view; }
    FindBar& findBar() const { return *m_find; }
    OutlinePanel& outline() const { return *m_outline; }
    ThumbnailsPanel& thumbnails() const { return *m_thumbnails; }
    StaleBar& staleBar() const { return *m_staleBar; }
    QPrinter& printer() { return m_printer; }

    void printerSetup();
    void print();
    // Save: PDF (PDF/A for archiving as a file type of its own), a saved report, or the report's
    // data as an XLSX workbook or a CSV file where the report offers it; the file type chosen in the
    // dialog decides.
    void saveToPdf();
    // Writes every page to fileName as PDF (archive: PDF/A-1b), titled with the report's name.
    void savePdf(const QString& fileName, bool archive = false);
    // Writes every page to fileName as a saved report.
    void saveReportFile(const QString& fileName);
    // Run Again (F5): the pages' command with the same choices, run into this window, when the
    // program can run it on their billing file.
    void runAgain();
    // Open: asks for a saved report and opens it in a new window.
    void openFromDialog();
    // Reads a saved report and shows it in a new preview window that deletes itself when closed.
    // Throws std::runtime_error when the file cannot be read or is no sound saved report.
    static PreviewWindow* openReportFile(const QString& fileName);
    // Write the report's data; only for a report that offers it (generate()'s data).
    void saveXlsx(const QString& fileName);
    void saveOds(const QString& fileName);
    void saveCsv(const QString& fileName);
    // What Save offers: the report's name and date range.
    QString documentName() const;
    // No menu of toolbars: the toolbar cannot be hidden.
    QMenu* createPopupMenu() override { return nullptr; }

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // What Save writes from; the report's rows only when data is asked for.
    SaveSource saveSource(bool data) const;
    void createControls();
    void createActions();
    void bindEvents();
    void updateState();
    void updateZoomBox();
    void zoomBoxChosen();
    void goToTypedPage();
    void closeFindBarOrWindow();

    Document* m_document = nullptr;
    report::DataTable m_data;
    QPrinter m_printer{QPrinter::HighResolution};

    PageView* m_view = nullptr;
    FindBar* m_find = nullptr;
    OutlinePanel* m_outline = nullptr;
    ThumbnailsPanel* m_thumbnails = nullptr;
    StaleBar* m_staleBar = nullptr;
    QLabel* m_progressLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLineEdit* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QAction* m_first = nullptr;
    QAction* m_prior = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
    QAction* m_setup = nullptr;
    QAction* m_print = nullptr;
    QAction* m_save = nullptr;
};

class PreviewWindowHost : public report::PreviewHost {
public:
    void show(report::Report& report, const report::DataTable& data) override;
};

// Opens each saved report in a preview window of its own, as named on the command line (the desktop
// opens a .yvr with the program) or dropped on a window; a file that cannot be read shows the error
// box, and the others still open.
void openReportFiles(const QStringList& fileNames);

// Makes the preview window the target of every report::preview().
void installPreviewWindow();

} // namespace yvo::preview
