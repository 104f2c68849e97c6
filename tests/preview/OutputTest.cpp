// Printing and saving from the preview: the printer starts from the report's paper, orientation
// and margins; a set-up the user chose is kept; the print dialog's range; a saved PDF's name,
// title, author and date; and a real CUPS print queue printing a range of pages.
#include "platform/preview/Output.h"

#include "PreviewFixture.h"
#include "platform/io/OutputTarget.h"
#include "platform/preview/Document.h"
#include "platform/preview/PreviewWindow.h"
#include "platform/preview/SaveFormats.h"
#include "platform/report/PdfWriter.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

using namespace yvo::preview;
using yvo::report::PageSetup;
using yvo::test::PreviewFixture;

namespace {

// pdfinfo's report on a file (with -meta: its XMP metadata as well).
QString pdfInfo(const QString& fileName, const QStringList& options = {}) {
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), options + QStringList{fileName});
    pdfinfo.waitForFinished();
    return QString::fromUtf8(pdfinfo.readAllStandardOutput());
}

QString field(const QString& info, const QString& name) {
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(name),
                                  QRegularExpression::MultilineOption);
    return line.match(info).captured(1).trimmed();
}

void generated(PreviewWindow& window, PreviewFixture& fixture) {
    window.generate(fixture.report);
    yvo::test::finishGeneration(window);
}

} // namespace

TEST(Printer, StartsFromTheReportsPaperOrientationAndMargins) {
    struct Case {
        const char* name;
        PageSetup page;
        QPageLayout::Orientation orientation;
    };
    PageSetup margins = PageSetup::letterPortrait();
    margins.leftMargin = 20;
    margins.topMargin = 15;
    const Case cases[] = {{"Letter portrait", PageSetup::letterPortrait(), QPageLayout::Portrait},
                          {"Letter landscape", PageSetup::letterLandscape(), QPageLayout::Landscape},
                          {"own margins", margins, QPageLayout::Portrait}};
    for (const Case& c : cases) {
        QPrinter printer;
        setUpPrinter(printer, c.page);
        const QPageLayout layout = printer.pageLayout();
        EXPECT_EQ(layout.pageSize().id(), QPageSize::Letter) << c.name;
        EXPECT_EQ(layout.orientation(), c.orientation) << c.name;
        const QMarginsF got = layout.margins(QPageLayout::Millimeter);
        EXPECT_NEAR(got.left(), c.page.leftMargin, 0.1) << c.name;
        EXPECT_NEAR(got.top(), c.page.topMargin, 0.1) << c.name;
    }
}

TEST(Printer, TheDialogsChoiceBecomesARangeOfPages) {
    struct Case {
        const char* name;
        QPrinter::PrintRange range;
        int from, to;                 // as typed, 1-based
        std::pair<int, int> expected; // 0-based
    };
    const Case cases[] = {{"all pages", QPrinter::AllPages, 0, 0, {0, 9}},
                          {"a range", QPrinter::PageRange, 2, 4, {1, 3}},
                          {"a range past the end", QPrinter::PageRange, 8, 30, {7, 9}},
                          {"the current page", QPrinter::CurrentPage, 0, 0, {6, 6}}};
    for (const Case& c : cases) {
        QPrinter printer;
        printer.setPrintRange(c.range);
        if (c.from > 0)
            printer.setFromTo(c.from, c.to);
        EXPECT_EQ(printedRange(printer, 6, 10), c.expected) << c.name;
    }
}

// The report is landscape; the user turns the paper to portrait in Printer Setup: the pages come
// out on portrait paper, the chosen range only.
TEST(Printer, KeepsTheSetUpTheUserChose) {
    QTemporaryDir dir;
    PreviewFixture fixture(120);
    fixture.report.page = PageSetup::letterLandscape();
    PreviewWindow window;
    generated(window, fixture);
    QPrinter& printer = window.printer();
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    printer.setPageOrientation(QPageLayout::Portrait); // as Printer Setup leaves it
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    printPages(printer, window.document().store(), 1, 2);
    const QString info = pdfInfo(dir.filePath("printed.pdf"));
    EXPECT_EQ(field(info, "Pages"), "2");
    EXPECT_TRUE(field(info, "Page size").startsWith("612 x 792")) << info.toStdString();
}

// The dialogs themselves, as the toolbar opens them: Printer Setup on the report's paper, the print
// dialog offering all pages, a range and the current page.
TEST(Printer, TheDialogsOpenOnTheReportsPaperAndOfferTheCurrentPage) {
    PreviewFixture fixture(120);
    fixture.report.page = PageSetup::letterLandscape();
    PreviewWindow window;
    window.show();
    generated(window, fixture);
    QPageLayout setUp;
    QAbstractPrintDialog::PrintDialogOptions options;
    int minPage = 0, maxPage = 0;
    auto whenDialogOpens = [](std::function<void(QDialog&)> inspect) {
        QTimer::singleShot(0, [inspect] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            inspect(*dialog);
            dialog->reject();
        });
    };
    whenDialogOpens(
        [&](QDialog& dialog) { setUp = static_cast<QPageSetupDialog&>(dialog).printer()->pageLayout(); });
    window.printerSetup();
    EXPECT_EQ(setUp.pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(setUp.orientation(), QPageLayout::Landscape);

    whenDialogOpens([&](QDialog& dialog) {
        auto& print = static_cast<QPrintDialog&>(dialog);
        options = print.options();
        minPage = print.minPage();
        maxPage = print.maxPage();
    });
    window.print();
    EXPECT_TRUE(options.testFlag(QAbstractPrintDialog::PrintPageRange));
    EXPECT_TRUE(options.testFlag(QAbstractPrintDialog::PrintCurrentPage));
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, window.pageCount());
}

TEST(Save, OffersTheReportsNameAndAddsPdfWhenNoSuffixIsTyped) {
    struct Case {
        const char* name;
        QString given, expected;
    };
    const Case cases[] = {
        {"dates with slashes", "Detailed Report 1/1/2025 to 3/31/2025",
         "Detailed Report 1-1-2025 to 3-31-2025.pdf"},
        {"no name", "", "Report.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(suggestedFileName(c.given), c.expected) << c.name;

    const Case typed[] = {
        {"none typed", "/tmp/q1", "/tmp/q1.pdf"},
        {"already there", "/tmp/q1.pdf", "/tmp/q1.pdf"},
        {"in capitals", "/tmp/Q1.PDF", "/tmp/Q1.PDF"},
        {"another suffix is kept as typed", "/tmp/q1.txt", "/tmp/q1.txt"},
        {"the dots of a date are no suffix", "/tmp/Bericht 1.1.2025", "/tmp/Bericht 1.1.2025.pdf"}};
    for (const Case& c : typed)
        EXPECT_EQ(withPdfSuffix(c.given), c.expected) << c.name;
}

// The type a chosen name is saved as: an offered type's suffix wins over the type chosen in the
// dialog (a ".yvr" saved as PDF would be a file Open refuses), the data's types only where the report
// offers its rows, and a ".pdf" chosen as PDF/A stays PDF/A.
TEST(Save, ANameWithAnOfferedTypesSuffixIsSavedAsThatType) {
    struct Case {
        const char* name;
        SaveFormat chosen;
        bool data;
        SaveFormat saved;
    };
    const Case cases[] = {
        {"q1", SaveFormat::Pdf, true, SaveFormat::Pdf},
        {"q1", SaveFormat::Xlsx, true, SaveFormat::Xlsx},
        {"q1.yvr", SaveFormat::Pdf, false, SaveFormat::SavedReport},
        {"q1.YVR", SaveFormat::Csv, true, SaveFormat::SavedReport},
        {"q1.xlsx", SaveFormat::Pdf, true, SaveFormat::Xlsx},
        {"q1.xlsx", SaveFormat::Pdf, false, SaveFormat::Pdf}, // no rows to write: the chosen type
        {"q1.ods", SaveFormat::SavedReport, true, SaveFormat::Ods},
        {"q1.csv", SaveFormat::Pdf, true, SaveFormat::Csv},
        {"q1.pdf", SaveFormat::Xlsx, true, SaveFormat::Pdf},
        {"q1.pdf", SaveFormat::PdfArchive, true, SaveFormat::PdfArchive},
        {"q1.txt", SaveFormat::Ods, true, SaveFormat::Ods},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatOfName(QString::fromLatin1(c.name), c.chosen, c.data), c.saved) << c.name;
    EXPECT_EQ(offeredFormats(false).size(), 3U);
    EXPECT_EQ(offeredFormats(true).size(), 6U);
    for (const SaveFormat format : offeredFormats(true))
        EXPECT_TRUE(formatFilter(format).endsWith("(*." + formatSuffix(format) + ")")) << formatFilter(format).toStdString();
}

TEST(Save, WritesThePdfsTitleAuthorAndCreationDate) {
    QTemporaryDir dir;
    PreviewFixture fixture(60);
    fixture.report.documentName = QStringLiteral("Summary Report 1/1/2025 to 3/31/2025");
    PreviewWindow window;
    generated(window, fixture);
    EXPECT_EQ(window.documentName(), fixture.report.documentName);
    window.savePdf(dir.filePath("saved.pdf"));
    const QString info = pdfInfo(dir.filePath("saved.pdf"));
    EXPECT_EQ(field(info, "Title"), fixture.report.documentName);
    EXPECT_EQ(field(info, "Pages"), "3");
    EXPECT_FALSE(field(info, "CreationDate").isEmpty());
    const QString meta = pdfInfo(dir.filePath("saved.pdf"), {"-meta"});
    EXPECT_TRUE(meta.contains(
        QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li>").arg(yvo::io::userName())))
        << meta.toStdString();
    EXPECT_FALSE(yvo::io::userName().isEmpty());

    // The archive file type: PDF/A-1b, as the file's XMP says.
    window.savePdf(dir.filePath("archive.pdf"), true);
    const QString archived = pdfInfo(dir.filePath("archive.pdf"), {"-meta"});
    EXPECT_TRUE(archived.contains(QStringLiteral("<pdfaid:part>1</pdfaid:part>"))) << archived.toStdString();
    EXPECT_EQ(field(pdfInfo(dir.filePath("archive.pdf")), "Title"), fixture.report.documentName);
}

// Through CUPS to its PDF printer (queue set up by tools/start-print-queue.sh).
TEST(PrintQueue, PrintsARangeOfPagesOnLetterPaper) {
    // The scheduler of this system, as tools/start-print-queue.sh set it up, never one reached over
    // the network: its printed files would land on another system.
    qputenv("CUPS_SERVER", "/run/cups/cups.sock");
    const QPrinterInfo queue = QPrinterInfo::printerInfo(QStringLiteral("YvoPdf"));
    if (queue.isNull())
        GTEST_SKIP() << "no CUPS print queue YvoPdf here (see tools/start-print-queue.sh)";
    PreviewFixture fixture(5 * 25);
    PreviewWindow window;
    generated(window, fixture);
    ASSERT_EQ(window.pageCount(), 5);

    QPrinter& printer = window.printer();
    printer.setPrinterName(queue.printerName());
    const QString job = QStringLiteral("yvo-print-test-") + QUuid::createUuid().toString(QUuid::Id128);
    printer.setDocName(job);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 4);
    const auto [from, to] = printedRange(printer, 0, 5);
    printPages(printer, window.document().store(), from, to);

    // CUPS-PDF writes the job into the PDF folder of the user who printed it, named after the job.
    const QDir out(QDir::home().filePath(QStringLiteral("PDF")));
    QString printed;
    for (int wait = 0; wait < 300 && printed.isEmpty(); ++wait) {
        const QStringList found = out.entryList({QStringLiteral("*%1*.pdf").arg(job)}, QDir::Files);
        if (!found.isEmpty() && pdfInfo(out.filePath(found.front())).contains(QLatin1String("Pages:")))
            printed = out.filePath(found.front());
        else
            QThread::msleep(100);
    }
    ASSERT_FALSE(printed.isEmpty()) << "no printed file in " << out.path().toStdString();
    const QString info = pdfInfo(printed);
    QFile::remove(printed);
    EXPECT_EQ(field(info, "Pages"), "3");
    EXPECT_TRUE(field(info, "Page size").startsWith("612 x 792")) << info.toStdString();
}

// Ctrl+P and Print in the dialog the user sees, to a queue whose paper is A4 (YvoPdfA4 of
// tools/start-print-queue.sh): the report prints on its own paper, orientation and margins, and the
// job, so CUPS-PDF's file, is named after the report and its dates.
TEST(PrintQueue, TheDialogPrintsOnTheReportsPaperAndNamesTheJobAfterTheReport) {
    qputenv("CUPS_SERVER", "/run/cups/cups.sock");
    const QPrinterInfo queue = QPrinterInfo::printerInfo(QStringLiteral("YvoPdfA4"));
    if (queue.isNull())
        GTEST_SKIP() << "no CUPS print queue YvoPdfA4 here (see tools/start-print-queue.sh)";
    ASSERT_EQ(queue.defaultPageSize().id(), QPageSize::A4);
    const QString unique = QUuid::createUuid().toString(QUuid::Id128).left(8);
    PreviewFixture fixture(30);
    fixture.report.page = PageSetup::letterLandscape();
    fixture.report.page.leftMargin = 20;
    fixture.report.documentName = QStringLiteral("Open Invoices %1 3/1/2024 to 3/31/2024").arg(unique);
    PreviewWindow window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    generated(window, fixture);

    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The user picks the queue in the dialog's list of printers and presses Print.
        for (QComboBox* printers : dialog->findChildren<QComboBox*>()) {
            const int index = printers->findText(queue.printerName());
            if (index >= 0) {
                printers->setCurrentIndex(index);
                break;
            }
        }
        dialog->accept();
    });
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);

    const QPageLayout printed = window.printer().pageLayout();
    EXPECT_EQ(window.printer().printerName(), queue.printerName());
    EXPECT_EQ(printed.pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(printed.orientation(), QPageLayout::Landscape);
    EXPECT_NEAR(printed.margins(QPageLayout::Millimeter).left(), 20, 0.1);
    EXPECT_NEAR(printed.margins(QPageLayout::Millimeter).top(), 12.7, 0.1);
    EXPECT_EQ(window.printer().docName(), fixture.report.documentName);

    const QDir out(QDir::home().filePath(QStringLiteral("PDF")));
    QString file;
    for (int wait = 0; wait < 300 && file.isEmpty(); ++wait) {
        const QStringList found = out.entryList({QStringLiteral("*%1*.pdf").arg(unique)}, QDir::Files);
        if (!found.isEmpty() && pdfInfo(out.filePath(found.front())).contains(QLatin1String("Pages:")))
            file = out.filePath(found.front());
        else
            QThread::msleep(100);
    }
    ASSERT_FALSE(file.isEmpty()) << "no printed file named after the report in " << out.path().toStdString();
    const QString info = pdfInfo(file);
    QFile::remove(file);
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("Open_Invoices"))) << file.toStdString();
    // Letter, as CUPS puts a landscape job on the paper: the sheet upright, the page turned on it.
    EXPECT_TRUE(field(info, "Page size").startsWith("612 x 792")) << info.toStdString();
}
