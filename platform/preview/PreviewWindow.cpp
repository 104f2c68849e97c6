/*
 * Builds the preview window around one Document and connects every part of it to that document.
 * The constructor runs createControls, createActions, bindEvents and then updateState, in that
 * order: the actions place the page and zoom boxes made first, and the bindings connect widgets
 * that must already exist. generate and open fill the window from a run or a saved file, and
 * updateState keeps the labels and enabled actions in step with the document and the view. A
 * function-local LastFile carries the last Save or Open folder across every window of the process.
 * PreviewWindowHost::show either sends a run made again into the window that asked for it, or
 * makes a new window and waits in a local event loop until that window closes.
 */
#include "platform/preview/PreviewWindow.h"

#include "platform/preview/Document.h"
#include "platform/preview/FindBar.h"
#include "platform/preview/Icons.h"
#include "platform/preview/LinkControl.h"
#include "platform/preview/OutlinePanel.h"
#include "platform/preview/Output.h"
#include "platform/preview/PageView.h"
#include "platform/preview/ReportFiles.h"
#include "platform/preview/SaveFormats.h"
#include "platform/preview/StaleBar.h"
#include "platform/preview/ThumbnailsPanel.h"
#include "platform/report/Report.h"
#include "platform/ui/ErrorGuard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <set>

namespace yvo::preview {

namespace {

// Where the last Save or Open of this run went, and the file type Save last wrote: the next Save or
// Open dialog starts from there.
struct LastFile {
    // Empty until the first Save or Open; while empty, the Save dialog offers the suggested file
    // name alone.
    QString folder;
    // The name filter text of the format last written, looked up among the next Save dialog's
    // filters.
    QString saveType;
};

// A function-local static: made on first use and shared by every window in the process.
LastFile& lastFile() {
    static LastFile last;
    return last;
}

// Whether the user pressed OK in a dialog opened from the print dialog: its printer properties,
// where the paper, orientation and margins are chosen.
class PagePropertiesWatch : public QObject {
public:
    // An application-wide filter, so it sees the Show events of dialogs that the print dialog
    // creates as its descendants.
    explicit PagePropertiesWatch(QDialog& printDialog) : m_printDialog(printDialog) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool pageChosen() const { return m_pageChosen; }

protected:
    // m_watched holds each dialog already connected, so a properties dialog shown twice does not
    // connect accepted twice. The filter always returns false, so every event goes on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && isPropertiesDialog(watched) && m_watched.insert(watched).second)
            connect(static_cast<QDialog*>(watched), &QDialog::accepted, this,
                    [this] { m_pageChosen = true; });
        return false;
    }

private:
    // Counts any QDialog other than the print dialog whose parent chain reaches the print dialog.
    // A dialog parented to a widget inside the print dialog counts; a dialog with no parent does
    // not.
    bool isPropertiesDialog(QObject* object) const {
        if (object == &m_printDialog || !qobject_cast<QDialog*>(object))
            return false;
        for (QObject* parent = object->parent(); parent; parent = parent->parent())
            if (parent == &m_printDialog)
                return true;
        return false;
    }

    // The print dialog must outlive this watch. In print() the watch is declared after the dialog,
    // so it is destroyed first.
    QDialog& m_printDialog;
    // The pointers are only compared, never dereferenced.
    std::set<QObject*> m_watched;
    bool m_pageChosen = false;
};

// The zoom box as a screen reader gets it: named "Zoom", the zoom its value. (Qt names an editable
// combo box after its text on Linux.)
class ZoomBoxAccessible : public QAccessibleWidget {
public:
    explicit ZoomBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    // Qt calls this factory for each widget. It returns null for every object but the one named
    // "zoomBox" in createControls, so Qt's own interfaces serve the rest.
    static QAccessibleInterface* create(const QString& className, QObject* object) {
        if (className == QLatin1String("QComboBox") && object->objectName() == QLatin1String("zoomBox"))
            return new ZoomBoxAccessible(static_cast<QComboBox*>(object));
        return nullptr;
    }

    // The value is the edit text that updateZoomBox writes, such as "150 %"; every other text kind
    // comes from the base class.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return static_cast<QComboBox*>(widget())->currentText();
        return QAccessibleWidget::text(kind);
    }
};

} // namespace

// The Document is parented to the window, so it is deleted with it.
PreviewWindow::PreviewWindow(QWidget* parent) : QMainWindow(parent), m_document(new Document(this)) {
    createControls();
    createActions();
    bindEvents();
    updateState();
    // Files dropped on this window go to openReportFiles, and each opens in a window of its own.
    acceptReportFileDrops(*this, openReportFiles);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::createControls() {
    // Before the zoom box exists: a screen reader's view of a widget is made once.
    [[maybe_unused]] static const bool accessible = [] {
        QAccessible::installFactory(&ZoomBoxAccessible::create);
        return true;
    }();
    setWindowTitle(tr("Print Preview"));
    m_view = new PageView(*m_document, this);
    m_find = new FindBar(*m_document, *m_view, this);
    m_outline = new OutlinePanel(*m_document, *m_view, this);
    m_thumbnails = new ThumbnailsPanel(*m_document, *m_view, this);
    m_staleBar = new StaleBar(this);

    auto* side = new QTabWidget(this);
    m_outline->setAccessibleName(tr("Contents"));
    m_thumbnails->setAccessibleName(tr("Thumbnails"));
    side->addTab(m_outline, tr("Contents"));
    side->addTab(m_thumbnails, tr("Thumbnails"));
    auto* pages = new QWidget(this);
    auto* column = new QVBoxLayout(pages);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_staleBar);
    column->addWidget(m_view, 1);
    column->addWidget(m_find);
    auto* split = new QSplitter(this);
    split->addWidget(side);
    split->addWidget(pages);
    // Extra width goes to the pages column; 220 and 1000 set the starting proportions between the
    // two columns.
    split->setStretchFactor(1, 1);
    split->setSizes({220, 1000});
    setCentralWidget(split);

    m_progressLabel = new QLabel(this);
    // Sized for the widest text, "Generated 100 %", plus 8 pixels, so the status bar does not
    // shift as the progress grows.
    m_progressLabel->setMinimumWidth(
        m_progressLabel->fontMetrics().horizontalAdvance(tr("Generated %1 %").arg(100)) + 8);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    m_progressBar->setMaximumWidth(160);
    m_pageLabel = new QLabel(this);
    statusBar()->addWidget(m_progressLabel);
    statusBar()->addWidget(m_progressBar);
    statusBar()->addWidget(m_pageLabel, 1);

    m_pageBox = new QLineEdit(this);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    // The range 1 to 9999999 allows seven digits, which matches the box's width of seven zeros
    // plus padding.
    m_pageBox->setValidator(new QIntValidator(1, 9999999, m_pageBox));
    m_pageBox->setAlignment(Qt::AlignRight);
    m_pageBox->setMaximumWidth(m_pageBox->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    m_pageBox->setToolTip(tr("Go to page (Ctrl+G)"));
    m_pageBox->setAccessibleName(tr("Page number"));
    m_pageCount = new QLabel(this);
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("zoomBox"));
    m_zoomBox->setEditable(true);
    // A typed zoom is applied but never added to the list.
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    m_zoomBox->setToolTip(tr("Zoom (Ctrl+Plus, Ctrl+Minus, Ctrl+wheel)"));
    m_zoomBox->setAccessibleName(tr("Zoom"));
    // Each item's data is its percent; -1 and -2 mark the two fits, and zoomBoxChosen reads them
    // back.
    for (const int step : PageView::zoomSteps())
        m_zoomBox->addItem(tr("%1 %").arg(step), step);
    m_zoomBox->addItem(tr("Whole Page"), -1);
    m_zoomBox->addItem(tr("Page Width"), -2);
    m_zoomBox->setMinimumContentsLength(10);
}

void PreviewWindow::createActions() {
    QToolBar* tools = addToolBar(tr("Preview"));
    tools->setMovable(false);
    tools->setFloatable(false);
    tools->toggleViewAction()->setVisible(false);
    tools->setContextMenuPolicy(Qt::PreventContextMenu);
    // The tooltip adds the first key in the platform's notation, giving for example "Zoom Out
    // (Ctrl+-)"; an action without keys shows its text alone.
    auto add = [&](Glyph glyph, const QString& text, const QList<QKeySequence>& keys, auto slot) {
        auto* action = new QAction(icon(glyph), text, this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(
            keys.isEmpty() ? text : tr("%1 (%2)").arg(text, keys.first().toString(QKeySequence::NativeText)));
        connect(action, &QAction::triggered, this, slot);
        // The action is also added to the window so that its shortcut works wherever the focus is.
        addAction(action); // its keys work whether or not the toolbar shows it
        tools->addAction(action);
        return action;
    };
    add(Glyph::WholePage, tr("Whole Page"), {}, [this] { m_view->setFit(PageView::Fit::WholePage); });
    add(Glyph::ActualSize, tr("100 %"), {QKeySequence(Qt::CTRL | Qt::Key_0)},
        [this] { m_view->setZoom(100); });
    add(Glyph::PageWidth, tr("Page Width"), {}, [this] { m_view->setFit(PageView::Fit::PageWidth); });
    add(Glyph::ZoomOut, tr("Zoom Out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        [this] { m_view->zoomOut(m_view->viewport()->mapFromGlobal(QCursor::pos())); });
    tools->addWidget(m_zoomBox);
    add(Glyph::ZoomIn, tr("Zoom In"),
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        [this] { m_view->zoomIn(m_view->viewport()->mapFromGlobal(QCursor::pos())); });
    tools->addSeparator();
    m_first = add(Glyph::First, tr("First Page"), {QKeySequence(Qt::Key_Home)}, [this] { showPage(0); });
    // Previous and Next ask for the neighbour of the view's current page; updateState disables
    // them at the ends.
    m_prior = add(Glyph::Previous, tr("Previous Page"), {QKeySequence(Qt::Key_PageUp)},
                  [this] { showPage(currentPage() - 1); });
    tools->addWidget(m_pageBox);
    tools->addWidget(m_pageCount);
    m_next = add(Glyph::Next, tr("Next Page"), {QKeySequence(Qt::Key_PageDown)},
                 [this] { showPage(currentPage() + 1); });
    m_last = add(Glyph::Last, tr("Last Page"), {QKeySequence(Qt::Key_End)},
                 [this] { showPage(m_document->pageCount() - 1); });
    QAction* continuous =
        add(Glyph::Continuous, tr("Continuous Pages"), {}, [this](bool on) { m_view->setContinuous(on); });
    continuous->setCheckable(true);
    continuous->setChecked(m_view->continuous());
    tools->addSeparator();
    add(Glyph::Find, tr("Find"), {QKeySequence::Find}, [this] { m_find->open(); });
    // Keys without a button of their own.
    auto key = [&](const QList<QKeySequence>& keys, auto slot) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    key({QKeySequence(Qt::Key_F3)}, [this] { m_find->findNext(); });
    key({QKeySequence(Qt::SHIFT | Qt::Key_F3)}, [this] { m_find->findPrevious(); });
    key({QKeySequence(Qt::Key_F5)}, [this] { runAgain(); });
    // The text is selected so that the typed number replaces it.
    key({QKeySequence(Qt::CTRL | Qt::Key_G)}, [this] {
        m_pageBox->setFocus();
        m_pageBox->selectAll();
    });
    tools->addSeparator();
    m_setup = add(Glyph::PrinterSetup, tr("Printer Setup"), {}, [this] { printerSetup(); });
    m_print = add(Glyph::Print, tr("Print"), {QKeySequence(Qt::CTRL | Qt::Key_P)}, [this] { print(); });
    add(Glyph::Open, tr("Open"), {QKeySequence(Qt::CTRL | Qt::Key_O)}, [this] { openFromDialog(); });
    m_save = add(Glyph::Save, tr("Save"), {QKeySequence(Qt::CTRL | Qt::Key_S)}, [this] { saveToPdf(); });
    tools->addSeparator();
    add(Glyph::Close, tr("Close"), {QKeySequence(Qt::Key_Escape)}, [this] { closeFindBarOrWindow(); });
}

void PreviewWindow::bindEvents() {
    connect(m_document, &Document::pagesAdded, this, [this](int first) {
        // Only the first batch of a run, which starts at page 0, moves the view to the top; later
        // batches only refresh the labels and actions.
        if (first == 0)
            m_view->goToPage(0);
        updateState();
    });
    connect(m_document, &Document::finished, this, &PreviewWindow::updateState);
    // Closing emits closed() from closeEvent, which ends PreviewWindowHost's wait.
    connect(m_document, &Document::failed, this, &PreviewWindow::close);
    connect(m_view, &PageView::currentPageChanged, this, &PreviewWindow::updateState);
    connect(m_view, &PageView::zoomChanged, this, &PreviewWindow::updateZoomBox);
    connect(m_staleBar, &StaleBar::runAgainRequested, this, &PreviewWindow::runAgain);
    connect(m_pageBox, &QLineEdit::returnPressed, this, &PreviewWindow::goToTypedPage);
    connect(m_zoomBox, &QComboBox::activated, this, &PreviewWindow::zoomBoxChosen);
    // Both picking an item and pressing Return in the edit text apply the zoom.
    connect(m_zoomBox->lineEdit(), &QLineEdit::returnPressed, this, &PreviewWindow::zoomBoxChosen);
}

void PreviewWindow::generate(report::Report& report, report::DataTable data) {
    // Kept for Save as a spreadsheet; saveSource passes it only when data is asked for.
    m_data = std::move(data);
    if (!report.title.isEmpty())
        setWindowTitle(report.title);
    // The printer takes the report's page set-up before the run starts.
    setUpPrinter(m_printer, report.page);
    m_document->generate(report);
    // A run made again into this window brings its own links in place of the last run's.
    m_view->setOverlay({});
    // Only direct children of the view are deleted, so a run made again does not stack old
    // LinkControls on top of new ones.
    qDeleteAll(m_view->findChildren<LinkControl*>(QString(), Qt::FindDirectChildrenOnly));
    if (report.links)
        new LinkControl(*m_view, *m_document, report.links);
    m_staleBar->follow(m_document->info(), false);
    updateZoomBox();
    updateState();
}

void PreviewWindow::open(report::SavedReport saved) {
    if (!saved.info.name.isEmpty())
        setWindowTitle(saved.info.name);
    m_document->open(std::move(saved));
    m_staleBar->follow(m_document->info(), true);
    report::PageSetup setup;
    // A saved report gives only its paper; every other page set-up field keeps its default.
    setup.paper = m_document->paper();
    setUpPrinter(m_printer, setup);
    updateZoomBox();
    updateState();
}

bool PreviewWindow::generating() const {
    return m_document->generating();
}

std::exception_ptr PreviewWindow::error() const {
    return m_document->error();
}

int PreviewWindow::pageCount() const {
    return m_document->pageCount();
}

int PreviewWindow::currentPage() const {
    return m_view->currentPage();
}

void PreviewWindow::showPage(int index) {
    m_view->goToPage(index);
    updateState();
}

void PreviewWindow::goToTypedPage() {
    // returnPressed fires only for text the validator accepts, so the number is 1 to 9999999.
    // Typing 500 in a 12-page report asks for index 499, and the box is then rewritten to the page
    // actually reached.
    showPage(m_pageBox->text().toInt() - 1);
    m_pageBox->setText(QString::number(currentPage() + 1));
    m_view->setFocus();
}

void PreviewWindow::zoomBoxChosen() {
    // A listed text gives its item data. Anything else gives 0 and is parsed after dropping "%",
    // so "135 %" sets 135. Text that is still not a positive number leaves the zoom unchanged.
    const int index = m_zoomBox->findText(m_zoomBox->currentText());
    const int value = index >= 0 ? m_zoomBox->itemData(index).toInt() : 0;
    if (value == -1)
        m_view->setFit(PageView::Fit::WholePage);
    else if (value == -2)
        m_view->setFit(PageView::Fit::PageWidth);
    else if (value > 0)
        m_view->setZoom(value);
    else if (const int typed = m_zoomBox->currentText().remove(QLatin1Char('%')).trimmed().toInt(); typed > 0)
        m_view->setZoom(typed);
    // Rewrites the box to the zoom actually in force, for example after setZoom has clamped a
    // typed value to the steps' range.
    updateZoomBox();
    m_view->setFocus();
}

void PreviewWindow::updateZoomBox() {
    // A fit is shown as its rounded percent, so a Whole Page zoom of 87.4 reads "87 %".
    m_zoomBox->setEditText(tr("%1 %").arg(qRound(m_view->zoom())));
}

QString PreviewWindow::statusText() const {
    return m_progressLabel->text() + QLatin1Char(' ') + m_pageLabel->text();
}

void PreviewWindow::updateState() {
    const int count = m_document->pageCount();
    // One-based for display; with no pages it is 0, so the label reads "Page 0 of 0".
    const int current = count == 0 ? 0 : currentPage() + 1;
    const int progress = qRound(m_document->progress() * 100);
    // Named, so it does not read as a zoom level beside the zoom box.
    m_progressLabel->setText(tr("Generated %1 %").arg(progress));
    m_progressBar->setValue(progress);
    m_progressBar->setVisible(generating());
    m_pageLabel->setText(tr("Page %1 of %2").arg(current).arg(count));
    // Leaves the box alone while the user is typing a page number into it.
    if (!m_pageBox->hasFocus())
        m_pageBox->setText(QString::number(current));
    m_pageCount->setText(tr(" of %1 ").arg(count));
    m_first->setEnabled(currentPage() > 0);
    m_prior->setEnabled(currentPage() > 0);
    m_next->setEnabled(currentPage() + 1 < count);
    m_last->setEnabled(currentPage() + 1 < count);
    // Set-up needs a report or an opened file and no run in progress; Print and Save also need at
    // least one page.
    const bool done = (m_document->report() || m_document->opened()) && !generating();
    m_setup->setEnabled(done);
    m_print->setEnabled(done && count > 0);
    m_save->setEnabled(done && count > 0);
}

void PreviewWindow::closeFindBarOrWindow() {
    // Escape closes the find bar only when it is shown and holds the focus; otherwise it closes
    // the window.
    if (m_find->isVisible() && m_find->isAncestorOf(QApplication::focusWidget())) {
        m_find->hide();
        m_view->setFocus();
        return;
    }
    close();
}

void PreviewWindow::printerSetup() {
    QPageSetupDialog dialog(&m_printer, this);
    dialog.exec();
}

void PreviewWindow::print() {
    if (generating() || pageCount() == 0)
        return;
    // The job, and the file a PDF printer writes, bear the report's name and dates.
    m_printer.setDocName(documentName());
    // Copied before the dialog, because choosing a printer in the dialog can replace the layout.
    const QPageLayout page = m_printer.pageLayout(); // the report's, or the set-up the user chose
    QPrintDialog dialog(&m_printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage |
                      QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies);
    dialog.setMinMax(1, m_document->pageCount());
    // Declared after the dialog, which it refers to, so it is destroyed first.
    const PagePropertiesWatch properties(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A printer picked in the dialog brings its own default paper (A4 with many drivers): the page
    // stays the report's unless the user chose another in the printer's properties.
    if (!properties.pageChosen())
        m_printer.setPageLayout(page);
    // The range comes from printedRange, which is given the printer, the current page and the page
    // count.
    const auto [from, to] = printedRange(m_printer, currentPage(), m_document->pageCount());
    // The structured bindings are captured by copy because a C++17 lambda cannot capture them
    // directly.
    yvo::ui::guarded([&, from = from, to = to] { printPages(m_printer, m_document->store(), from, to); });
}

QString PreviewWindow::documentName() const {
    // The name of this window's run: the report's may be another run's by now.
    if (const QString name = m_document->info().name; !name.isEmpty())
        return name;
    return windowTitle();
}

void PreviewWindow::saveToPdf() {
    if (generating() || pageCount() == 0)
        return;
    const report::Report* report = m_document->report();
    // Spreadsheet formats are offered only for a window filled by a run whose rows test true.
    const bool data = report && m_data;
    const std::vector<SaveFormat> formats = offeredFormats(data);
    QStringList filters;
    for (const SaveFormat format : formats)
        filters << formatFilter(format);
    // Maps a filter string back to its format by its position in filters; an unknown string gives
    // Pdf.
    const auto formatOf = [&](const QString& filter) {
        const auto at = std::find(filters.cbegin(), filters.cend(), filter);
        return at == filters.cend() ? SaveFormat::Pdf : formats[std::size_t(at - filters.cbegin())];
    };
    const QString suggested = suggestedFileName(documentName());
    QFileDialog dialog(this, tr("Save Report"),
                       lastFile().folder.isEmpty() ? suggested : QDir(lastFile().folder).filePath(suggested),
                       formatFilter(SaveFormat::Pdf));
    dialog.setNameFilters(filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The default suffix follows the selected filter, so a name typed without an extension is
    // saved with that type's suffix. It is set now and again on each filterSelected.
    const auto takeSuffixOf = [&](const QString& filter) { dialog.setDefaultSuffix(formatSuffix(formatOf(filter))); };
    // The last type is selected again only if it is offered now; a spreadsheet type is missing for
    // a window without data.
    if (dialog.nameFilters().contains(lastFile().saveType))
        dialog.selectNameFilter(lastFile().saveType);
    takeSuffixOf(dialog.selectedNameFilter());
    connect(&dialog, &QFileDialog::filterSelected, &dialog, takeSuffixOf);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString chosen = dialog.selectedFiles().constFirst();
    // formatOfName decides from the chosen name, given the filter's format and whether data is
    // offered.
    const SaveFormat format = formatOfName(chosen, formatOf(dialog.selectedNameFilter()), data);
    // Remembers the filter of the format actually written, which may differ from the one selected
    // in the dialog.
    lastFile() = {QFileInfo(chosen).absolutePath(), formatFilter(format)};
    yvo::ui::guarded([&] { saveAs(format, chosen, saveSource(data)); });
}

SaveSource PreviewWindow::saveSource(bool data) const {
    // The report's rows are included only when data is true; otherwise an empty DataTable is
    // passed.
    return SaveSource{m_document->store(), m_document->info(), documentName(), data ? m_data : report::DataTable()};
}

// Always passes m_data; per the header, these are only for a report that offers its data.
void PreviewWindow::saveXlsx(const QString& fileName) {
    saveAs(SaveFormat::Xlsx, fileName, saveSource(true));
}

void PreviewWindow::saveOds(const QString& fileName) {
    saveAs(SaveFormat::Ods, fileName, saveSource(true));
}

void PreviewWindow::saveCsv(const QString& fileName) {
    saveAs(SaveFormat::Csv, fileName, saveSource(true));
}

void PreviewWindow::savePdf(const QString& fileName, bool archive) {
    saveAs(archive ? SaveFormat::PdfArchive : SaveFormat::Pdf, fileName, saveSource(false));
}

void PreviewWindow::saveReportFile(const QString& fileName) {
    saveAs(SaveFormat::SavedReport, fileName, saveSource(false));
}

void PreviewWindow::runAgain() {
    const report::SavedReportInfo info = m_document->info();
    // The info is copied first, so the command and billing file stay fixed for this call.
    if (generating() || !report::canRunAgain(info.billingFile, info.command))
        return;
    // While into lives, PreviewWindowHost::show takes this window through RunAgainInto::take and
    // generates into it instead of opening a new one.
    const RunAgainInto into(*this);
    yvo::ui::guarded([&] { report::runAgain(info.command); });
}

void PreviewWindow::openFromDialog() {
    const QString fileName = QFileDialog::getOpenFileName(this, tr("Open Saved Report"), lastFile().folder,
                                                          tr("Saved report (*.yvr)"));
    if (fileName.isEmpty())
        return;
    // The folder is remembered before the file is read, so it is kept even if opening fails.
    lastFile().folder = QFileInfo(fileName).absolutePath();
    yvo::ui::guarded([&] { openReportFile(fileName); });
}

void openReportFiles(const QStringList& fileNames) {
    // Each file is guarded on its own, so one that fails does not stop the rest.
    for (const QString& fileName : fileNames)
        yvo::ui::guarded([&] { PreviewWindow::openReportFile(fileName); });
}

PreviewWindow* PreviewWindow::openReportFile(const QString& fileName) {
    // Read before any window is made: a throw here leaves no window behind.
    report::SavedReport saved = report::readSavedReport(fileName);
    auto window = std::make_unique<PreviewWindow>();
    // The unique_ptr deletes the window if open throws; after release, WA_DeleteOnClose deletes it
    // when closed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // No command waits on this window: a run made again into it that fails says why here.
    QObject::connect(&window->document(), &Document::failed, window.get(), [shown = window.get()] {
        yvo::ui::guarded([shown] { std::rethrow_exception(shown->error()); });
    });
    // Opening reads every page once, for the outline: a damaged one is met before the window shows.
    report::withPagesOf(fileName, [&] { window->open(std::move(saved)); });
    window->showInFront();
    return window.release(); // it deletes itself when closed
}

void PreviewWindow::showInFront() {
    // Covering the screen first keeps it full size where no window manager maximizes it.
    setGeometry(screen()->availableGeometry());
    showMaximized();
    // A window manager may leave the focus with the window the command came from (openbox does,
    // the new window's user time being no later than the click's); the keys typed next are ours.
    raise();
    activateWindow();
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    // Stopping comes before the base close so no more pages arrive while the window goes.
    m_document->stop(); // closing while pages are still coming cancels the run
    QMainWindow::closeEvent(event);
    // closed() quits the event loop that PreviewWindowHost::show waits in.
    Q_EMIT closed();
}

void PreviewWindowHost::show(report::Report& report, const report::DataTable& data) {
    // Run again from a window's bar: the new pages replace that window's, which stays open as before.
    if (auto* window = qobject_cast<PreviewWindow*>(RunAgainInto::take())) {
        window->generate(report, data);
        return;
    }
    auto window = std::make_unique<PreviewWindow>();
    // preview() blocks here while the window stays non-modal; the loop also quits when the
    // application is about to quit.
    QEventLoop loop;
    QObject::connect(window.get(), &PreviewWindow::closed, &loop, &QEventLoop::quit);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    // Shown before generate so the first page appears in a window already on screen.
    window->showInFront();
    window->generate(report, data);
    // A run that fails at once closes the window through failed, and closed has then already
    // fired, so exec would wait for a signal that never comes.
    if (window->isVisible())
        loop.exec();
    // The run's error reaches preview()'s caller; the unique_ptr deletes the window when the
    // function leaves, whether it returns or throws.
    if (window->error())
        std::rethrow_exception(window->error());
}

void installPreviewWindow() {
    // Replaces the host that report::preview() uses, so every later preview goes through this
    // window.
    report::setPreviewHost(std::make_unique<PreviewWindowHost>());
}

} // namespace yvo::preview
