// From a figure to what makes it up, in the real preview windows, offscreen: a Summary row opens the
// Detailed report of its category alone, a Detailed row the transactions of its client, an Open
// Invoices row the client's transactions of every date; each by mouse (pointing hand, tooltip,
// click) and by keyboard (Tab to the row, Enter), each nested in the window it came from. The
// nested command's query and its totals are checked against the row clicked; the main window's
// choices stay as they were; a saved report opened from its file has no links.

#include "data/YVODataModule.h"
#include "platform/db/Query.h"
#include "platform/io/FileWatch.h"
#include "platform/preview/LinkControl.h"
#include "platform/preview/PageView.h"
#include "platform/preview/PreviewWindow.h"
#include "platform/preview/StaleBar.h"
#include "platform/report/Report.h"
#include "platform/report/RowLinks.h"
#include "platform/text/StringList.h"
#include "platform/ui/ColorBitBtn.h"
#include "reports/QueryDataSet.h"
#include "tests/e2e/Program.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

using namespace yvo::test;
using yvo::preview::LinkControl;
using yvo::preview::PreviewWindow;

namespace {

// Two clients of whom two share their names, two income categories, one expense category.
const QString kBilling = QStringLiteral(
    "INSERT INTO INEXTB VALUES (1, 'Consulting', 'IN'), (2, 'Hosting', 'IN'), (3, 'Rent', 'EX');"
    "INSERT INTO CLIENTS VALUES (1, 'Anna', 'Smith', 'Acme', 0, 0, 0),"
    "                           (2, 'Bob', 'Jones', 'Books', 0, 0, 0),"
    "                           (3, 'Anna', 'Smith', 'Acme', 0, 0, 0);"
    "INSERT INTO TRANS VALUES (1, 1, 1, 45352, 1500, 1000)," // 3/1/2024
    "                         (2, 2, 1, 45382, 200, 200),"   // 3/31/2024
    "                         (3, 1, 2, 45366, 80, 20),"     // 3/15/2024
    "                         (4, 2, 3, 45361, 300, 300),"   // 3/10/2024
    "                         (5, 3, 1, 45370, 90, 30),"     // 3/19/2024, the other Anna
    "                         (6, 1, 1, 45306, 400, 0);");   // 1/15/2024, before the range

// The link of a window's first page whose row shows this text.
std::optional<LinkControl::Link> linkShowing(PreviewWindow& window, const QString& text) {
    auto* control = window.findChild<LinkControl*>();
    if (!control)
        return std::nullopt;
    const auto page = window.document().page(0);
    const yvo::report::TextItem* shown = page->findText(text);
    if (!shown)
        return std::nullopt;
    for (const LinkControl::Link& link : control->linksOn(0))
        if (link.rect.contains(shown->rect.center()))
            return link;
    return std::nullopt;
}

// Where a link lies in its window's page view, brought into view first.
QPoint pointOf(PreviewWindow& window, const LinkControl::Link& link) {
    window.pageView().showPoint(link.page, link.rect.topLeft() - QPointF(0, 10));
    return window.pageView().viewRect(link.page, link.rect).center();
}

// Hovers a link: the pointing hand and the tooltip saying what it opens.
void expectHover(PreviewWindow& window, QPoint at, const QString& tooltip) {
    QWidget* viewport = window.pageView().viewport();
    QTest::mouseMove(viewport, at);
    EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &help);
    EXPECT_EQ(QToolTip::text(), tooltip);
    QToolTip::hideText();
}

// Tabs through the page view's links until the one showing text has the focus; then Enter.
void tabToAndEnter(PreviewWindow& window, const QString& text) {
    const std::optional<LinkControl::Link> wanted = linkShowing(window, text);
    ASSERT_TRUE(wanted) << text.toStdString();
    auto* control = window.findChild<LinkControl*>();
    window.pageView().setFocus();
    for (int tabs = 0; tabs < 20 && !(control->focused() && control->focused()->row == wanted->row); ++tabs)
        QTest::keyClick(&window.pageView(), Qt::Key_Tab);
    ASSERT_TRUE(control->focused() && control->focused()->row == wanted->row) << text.toStdString();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&window.pageView());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Description),
              window.document().report()->links->description(wanted->row))
        << "a screen reader hears what the focused link opens";
    QTest::keyClick(&window.pageView(), Qt::Key_Return);
}

// The window opened last besides these.
PreviewWindow* newestBesides(const std::vector<PreviewWindow*>& known) {
    for (PreviewWindow* window : openPreviewWindows())
        if (std::find(known.begin(), known.end(), window) == known.end())
            return window;
    return nullptr;
}

QString sqlOf(PreviewWindow& window) {
    auto* data = dynamic_cast<yvo::reports::QueryDataSet*>(window.document().report()->dataSet());
    return data ? data->query().sql().text() : QString();
}

// Real preview windows for the length of a test, closed by a watchdog if a test leaves one open.
class RealWindows {
public:
    RealWindows()
        : m_recording(yvo::report::setPreviewHost(std::make_unique<yvo::preview::PreviewWindowHost>())) {
        m_watchdog.setSingleShot(true);
        QObject::connect(&m_watchdog, &QTimer::timeout, [] {
            for (PreviewWindow* window : openPreviewWindows())
                window->close();
        });
        m_watchdog.start(30000);
    }
    ~RealWindows() { yvo::report::setPreviewHost(std::move(m_recording)); }
    bool intact() const { return m_watchdog.isActive(); }

private:
    std::unique_ptr<yvo::report::PreviewHost> m_recording;
    QTimer m_watchdog;
};

} // namespace

// Summary -> Detailed by mouse, Detailed -> transactions by keyboard, each window nested in the last.
TEST(DrillDown, SummaryCategoryToDetailedToTransactions) {
    Program p(kBilling);
    RealWindows windows;
    Program::typeDates("3/1/2024", "3/31/2024");
    const QStringList chosen = mainWindowChoices();

    QStringList summary, detailed, list;
    QString detailedSql, listSql, description;
    whenPreviewWindowsOpen(1, [&] {
        PreviewWindow* first = openPreviewWindows().at(0);
        summary = lines(*first->document().page(0));
        const auto link = linkShowing(*first, QStringLiteral("Consulting"));
        ASSERT_TRUE(link);
        const QPoint at = pointOf(*first, *link);
        expectHover(*first, at,
                    QStringLiteral("Open the Detailed Report of Consulting alone, 3/1/2024 to 3/31/2024"));
        whenPreviewWindowsOpen(2, [&, first] {
            PreviewWindow* second = newestBesides({first});
            ASSERT_NE(second, nullptr);
            detailed = lines(*second->document().page(0));
            detailedSql = sqlOf(*second);
            whenPreviewWindowsOpen(3, [&, first, second] {
                PreviewWindow* third = newestBesides({first, second});
                ASSERT_NE(third, nullptr);
                list = lines(*third->document().page(0));
                listSql = sqlOf(*third);
                third->close();
            });
            tabToAndEnter(*second, QStringLiteral("Anna"));
            description = second->pageView().accessibleDescription();
            second->close();
        });
        QTest::mouseClick(first->pageView().viewport(), Qt::LeftButton, {}, at);
        first->close();
    });
    Fmain->SummaryReportRzBitBtn->click();

    EXPECT_TRUE(windows.intact()) << "a preview window had to be closed by the watchdog";
    EXPECT_TRUE(openPreviewWindows().empty());
    EXPECT_TRUE(summary.contains(QStringLiteral("Consulting | 1790.00 | 1230.00")))
        << summary.join('\n').toStdString();
    // The Detailed report of Consulting alone: its totals are the Summary row's.
    EXPECT_TRUE(detailedSql.contains(QStringLiteral("I.ProductCode = 1 or")));
    EXPECT_FALSE(detailedSql.contains(QStringLiteral("I.ProductCode = 2 or")));
    EXPECT_EQ(detailed.mid(0, 6),
              (QStringList{"Detailed Report", "Paid date between 3/1/2024 to 3/31/2024", "Consulting",
                           "First Name | Last Name | Company | Total Due | Total Paid",
                           "Anna | Smith | Acme | 1,590 | 1,030", "Bob | Jones | Books | 200 | 200"}))
        << detailed.join('\n').toStdString();
    EXPECT_TRUE(detailed.contains(QStringLiteral("Total by Category | 1,790 | 1,230")));
    // Anna Smith's row: both clients of that name, Consulting, March; its totals are the row's.
    EXPECT_EQ(
        description,
        QStringLiteral("Open the transactions of Anna Smith, Acme in Consulting, 3/1/2024 to 3/31/2024"));
    EXPECT_TRUE(listSql.contains(QStringLiteral("T.CLIENTID = 1 or\r\nT.CLIENTID = 3 or")))
        << listSql.toStdString();
    EXPECT_TRUE(listSql.contains(QStringLiteral("T.ProductCode = 1 or\r\nFALSE) and")));
    EXPECT_TRUE(listSql.contains(QStringLiteral("T.DATE between :DATE1 and :DATE2")));
    EXPECT_EQ(list, (QStringList{"Client Transactions", "Anna Smith, Acme: Consulting",
                                 "Paid date between 3/1/2024 to 3/31/2024",
                                 "Date | Category | Total Due | Total Paid | Balance",
                                 "3/1/2024 | Consulting | 1,500.00 | 1,000.00 | 500.00",
                                 "3/19/2024 | Consulting | 90.00 | 30.00 | 60.00",
                                 "Total | 1,590.00 | 1,030.00 | 560.00"}))
        << list.join('\n').toStdString();
    EXPECT_EQ(mainWindowChoices(), chosen) << "a link leaves the main window's choices as they were";
    EXPECT_TRUE(p.errors().isEmpty()) << p.errors().join(u'\n').toStdString();
}

// The list a Detailed row opens reads the snapshot the Detailed report was made from, even after
// the file has changed.
TEST(DrillDown, TheListReadsTheDetailedReportsSnapshot) {
    Program p(kBilling);
    RealWindows windows;
    Program::typeDates("3/1/2024", "3/31/2024");
    QStringList list;
    bool stale = false, runAgainOffered = true;
    whenPreviewWindowsOpen(1, [&] {
        PreviewWindow* first = openPreviewWindows().at(0);
        p.file().exec(QStringLiteral("INSERT INTO TRANS VALUES (7, 2, 1, 45360, 1000, 0);")); // Bob, 3/9/2024
        const auto link = linkShowing(*first, QStringLiteral("Bob"));
        ASSERT_TRUE(link);
        const QPoint at = pointOf(*first, *link);
        whenPreviewWindowsOpen(2, [&, first] {
            PreviewWindow* second = newestBesides({first});
            list = lines(*second->document().page(0));
            if (second->staleBar().watch())
                second->staleBar().watch()->check();
            stale = second->staleBar().isStale();
            runAgainOffered = second->staleBar().runAgainButton().isVisibleTo(second);
            second->close();
        });
        QTest::mouseClick(first->pageView().viewport(), Qt::LeftButton, {}, at);
        first->close();
    });
    Fmain->DetailedReportRzBitBtn->click();
    EXPECT_TRUE(windows.intact());
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list.last(), QStringLiteral("Total | 200.00 | 200.00 | 0.00")) << list.join('\n').toStdString();
    EXPECT_TRUE(stale) << "the list says the file has changed since the snapshot it read";
    EXPECT_FALSE(runAgainOffered) << "a list is made again from the report it came from";
    EXPECT_TRUE(p.errors().isEmpty()) << p.errors().join(u'\n').toStdString();
}

// An Open Invoices row opens its client's transactions in its category of every date, by mouse and
// by keyboard; the open rows of the list are the report's rows of that client and category.
TEST(DrillDown, OpenInvoiceRowToTheClientsTransactionsOfEveryDate) {
    Program p(kBilling);
    RealWindows windows;
    for (const bool keyboard : {false, true}) {
        SCOPED_TRACE(keyboard ? "keyboard" : "mouse");
        QStringList list;
        whenPreviewWindowsOpen(1, [&] {
            PreviewWindow* first = openPreviewWindows().at(0);
            whenPreviewWindowsOpen(2, [&, first] {
                PreviewWindow* second = newestBesides({first});
                list = lines(*second->document().page(0));
                EXPECT_FALSE(sqlOf(*second).contains(QStringLiteral(":DATE1")));
                second->close();
            });
            if (keyboard) {
                tabToAndEnter(*first, QStringLiteral("1/15/2024"));
            } else {
                const auto link = linkShowing(*first, QStringLiteral("1/15/2024"));
                ASSERT_TRUE(link);
                const QPoint at = pointOf(*first, *link);
                expectHover(
                    *first, at,
                    QStringLiteral("Open the transactions of Anna Smith, Acme in Consulting, all dates"));
                QTest::mouseClick(first->pageView().viewport(), Qt::LeftButton, {}, at);
            }
            first->close();
        });
        Fmain->OpenInvoicesRzBitBtn->click();
        EXPECT_EQ(list, (QStringList{"Client Transactions", "Anna Smith, Acme: Consulting", "All dates",
                                     "Date | Category | Total Due | Total Paid | Balance",
                                     "1/15/2024 | Consulting | 400.00 | 0.00 | 400.00",
                                     "3/1/2024 | Consulting | 1,500.00 | 1,000.00 | 500.00",
                                     "3/19/2024 | Consulting | 90.00 | 30.00 | 60.00",
                                     "Total | 1,990.00 | 1,030.00 | 960.00"}))
            << list.join('\n').toStdString();
    }
    EXPECT_TRUE(windows.intact());
    EXPECT_TRUE(p.errors().isEmpty()) << p.errors().join(u'\n').toStdString();
}

// A saved report opened from its file shows its pages without links: no marks, no pointing hand.
TEST(DrillDown, ASavedReportHasNoLinks) {
    Program p(kBilling);
    RealWindows windows;
    Program::typeDates("3/1/2024", "3/31/2024");
    QTemporaryDir folder;
    const QString saved = folder.filePath(QStringLiteral("detailed.yvr"));
    whenPreviewWindowsOpen(1, [&] {
        PreviewWindow* live = openPreviewWindows().at(0);
        EXPECT_NE(live->findChild<LinkControl*>(), nullptr);
        live->saveReportFile(saved);
        live->close();
    });
    Fmain->DetailedReportRzBitBtn->click();

    PreviewWindow* opened = PreviewWindow::openReportFile(saved);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->findChild<LinkControl*>(), nullptr);
    const auto page = opened->document().page(0);
    EXPECT_FALSE(page->rowBands.empty()) << "the records keep the rows' places";
    const yvo::report::TextItem* anna = page->findText(QStringLiteral("Anna"));
    ASSERT_NE(anna, nullptr);
    opened->pageView().showPoint(0, anna->rect.topLeft() - QPointF(0, 10));
    const QPoint at = opened->pageView().viewRect(0, anna->rect).center();
    QTest::mouseMove(opened->pageView().viewport(), at);
    EXPECT_NE(opened->pageView().viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(opened->pageView().viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(openPreviewWindows().size(), 1u);
    opened->close();
    EXPECT_TRUE(p.errors().isEmpty()) << p.errors().join(u'\n').toStdString();
}
