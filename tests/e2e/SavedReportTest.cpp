// The pages of the three reports, as the program lays them out on a fixture, held as records and
// saved as a report file: each page of each kind comes back exactly, and the file names the report,
// its date caption and the billing file. Saved reports open from outside a preview too.
#include "platform/report/SavedReport.h"

#include "platform/preview/ReportFiles.h"
#include "platform/ui/ColorBitBtn.h"
#include "reports/RptDetailForm.h"
#include "reports/RptOpenAccount.h"
#include "reports/RptSummaryForm.h"
#include "tests/e2e/Program.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

using namespace yvo;
using namespace yvo::test;

namespace {

// Four categories and 150 clients with one transaction of 2024 each, most of them partly paid: the
// Detailed Report and Open Invoices run to several pages.
QString manyClients() {
    QString sql = QStringLiteral(
        "INSERT INTO INEXTB VALUES (1, 'Consulting', 'IN'), (2, 'Hosting', 'IN'), (3, 'Rent', 'EX'),"
        "                          (4, 'Travel', 'EX');");
    for (int i = 1; i <= 150; ++i)
        sql +=
            QStringLiteral("INSERT INTO CLIENTS VALUES (%1, 'Anna %1', 'Smith', '%2', %3, 0, 0);"
                           "INSERT INTO TRANS VALUES (%1, %1, %4, %5, %6, %7);")
                .arg(i)
                .arg(i % 7 ? QStringLiteral("Acme") : QStringLiteral("\u00A2st Avenue Books, a name to wrap"))
                .arg(i % 7 ? 0 : 1)
                .arg(i % 4 + 1)
                .arg(45292 + i * 2) // from 1/1/2024 on
                .arg(100 + i * 7.25)
                .arg(i % 5 ? 50 : 0);
    return sql;
}

QStringList groupStarts(const std::vector<report::Page>& pages) {
    QStringList result;
    for (std::size_t i = 0; i < pages.size(); ++i)
        for (const report::GroupStart& start : pages[i].groupStarts)
            result << QStringLiteral("%1 %2 %3 %4")
                          .arg(i)
                          .arg(start.key)
                          .arg(start.level)
                          .arg(start.top, 0, 'g', 17);
    return result;
}

} // namespace

TEST(SavedReports, EveryPageOfTheThreeReportsComesBackExactly) {
    Program p(manyClients());
    Program::typeDates("1/1/2024", "12/31/2024");
    struct Case {
        const char* why;
        std::function<void()> choose;
        QAbstractButton* button;
        report::Report* report;
        int minimumPages;
    };
    const Case cases[] = {
        {"Detailed over several pages, groups across page breaks", [] {}, Fmain->DetailedReportRzBitBtn,
         FrptDetail->QRClient, 3},
        {"Summary grouped by type", [] {}, Fmain->SummaryReportRzBitBtn, FRptSummary->QRCat, 1},
        {"Open Invoices in landscape over several pages", [] {}, Fmain->OpenInvoicesRzBitBtn,
         FRptOpenAccount->QRopenAccount, 2},
        {"Detailed without a row: the title and the totals only", [] { Fmain->UnCheckAllRzBitBtn->click(); },
         Fmain->DetailedReportRzBitBtn, FrptDetail->QRClient, 1},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        c.choose();
        const std::optional<Preview> shown = p.run(c.button);
        ASSERT_TRUE(shown) << c.why;
        ASSERT_GE(int(shown->pages.size()), c.minimumPages) << c.why;

        report::PageStore store;
        for (const report::Page& page : shown->pages)
            store.add(page);
        Preview held{shown->report, {}};
        for (int i = 0; i < store.size(); ++i)
            held.pages.push_back(store.page(i));
        EXPECT_EQ(records(held), records(*shown)) << c.why;
        EXPECT_EQ(lines(held), lines(*shown)) << c.why;
        EXPECT_EQ(groupStarts(held.pages), groupStarts(shown->pages)) << c.why;

        const QString file = dir.filePath(QStringLiteral("saved.yvr"));
        report::saveReportFile(file,
                               {c.report->documentName, c.report->caption, QDateTime::currentDateTime(),
                                c.report->billingFile, c.report->command, c.report->fileStamp},
                               store);
        const report::SavedReport saved = report::readSavedReport(file);
        Preview read{shown->report, {}};
        for (int i = 0; i < saved.pages.size(); ++i)
            read.pages.push_back(saved.pages.page(i));
        EXPECT_EQ(records(read), records(*shown)) << c.why;
        EXPECT_EQ(groupStarts(read.pages), groupStarts(shown->pages)) << c.why;
        EXPECT_EQ(QFileInfo(saved.info.billingFile).canonicalFilePath(),
                  QFileInfo(p.file().file()).canonicalFilePath())
            << c.why;
        EXPECT_EQ(saved.info.name, c.report->documentName) << c.why;
        EXPECT_EQ(saved.info.caption, c.report->caption) << c.why;
    }
    EXPECT_EQ(FrptDetail->QRClient->documentName, "Detailed Report 1/1/2024 to 12/31/2024");
    EXPECT_EQ(FrptDetail->QRClient->caption, "Paid date between 1/1/2024 to 12/31/2024");
    EXPECT_TRUE(p.errors().isEmpty()) << p.errors().join('\n').toStdString();
}

// A saved report opens from outside a preview: dropped on the main window or on a preview window,
// or named on the command line as the desktop opens a .yvr; each in a preview window of its own. A
// file that is no saved report shows the error box, and a dragged file of another kind is refused.
TEST(SavedReports, OpenWhenDroppedOnAWindowOrNamedOnTheCommandLine) {
    Program p(manyClients());
    Program::typeDates("1/1/2024", "12/31/2024");
    const std::optional<Preview> shown = p.run(Fmain->SummaryReportRzBitBtn);
    ASSERT_TRUE(shown);
    report::PageStore store;
    for (const report::Page& page : shown->pages)
        store.add(page);
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("summary.yvr"));
    const report::Report& summary = *FRptSummary->QRCat;
    report::saveReportFile(
        saved, {summary.documentName, summary.caption, QDateTime::currentDateTime(), {}, {}, {}}, store);
    const QString notes = dir.filePath(QStringLiteral("notes.yvr"));
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a saved report\n");
    file.close();

    // Drags a file over target and drops it there as a file manager does; true when it was taken.
    const auto drop = [](QWidget& target, const QString& fileName) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(fileName)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&target, &dropped);
        return dropped.isAccepted();
    };
    const auto newestWindow = [](std::size_t count) -> preview::PreviewWindow* {
        const auto windows = openPreviewWindows();
        return windows.size() == count ? windows.back() : nullptr;
    };

    EXPECT_TRUE(drop(*Fmain, saved));
    preview::PreviewWindow* first = newestWindow(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Summary Report 1/1/2024 to 12/31/2024"));
    EXPECT_EQ(first->pageCount(), int(shown->pages.size()));
    EXPECT_TRUE(drop(*first, saved));
    ASSERT_NE(newestWindow(2), nullptr);

    preview::openReportFiles({saved}); // YVOreport summary.yvr
    ASSERT_NE(newestWindow(3), nullptr);
    EXPECT_EQ(newestWindow(3)->pageCount(), int(shown->pages.size()));

    EXPECT_FALSE(drop(*Fmain, dir.filePath(QStringLiteral("summary.pdf"))));
    EXPECT_TRUE(p.errors().isEmpty()) << p.errors().join('\n').toStdString();
    EXPECT_TRUE(drop(*Fmain, notes));
    EXPECT_EQ(openPreviewWindows().size(), 3u);
    EXPECT_EQ(p.errors().size(), 1);
    for (preview::PreviewWindow* window : openPreviewWindows())
        window->close();
}
