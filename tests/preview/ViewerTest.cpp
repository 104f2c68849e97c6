// The viewer's commands on the real window, offscreen, on a report of 288 pages in 12 groups:
// go to page, continuous scrolling, zoom steps, find across pages, the outline and the thumbnails,
// and keys that work wherever the focus is; and searches that read only some pages, or a page at a
// time, finding what a first search of every page finds.
#include "PreviewFixture.h"
#include "platform/preview/FindBar.h"
#include "platform/preview/OutlinePanel.h"
#include "platform/preview/PageView.h"
#include "platform/preview/PreviewWindow.h"
#include "platform/preview/TextSearch.h"
#include "platform/preview/ThumbnailsPanel.h"
#include "platform/report/PageRecords.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace yvo::preview;
using yvo::test::finishGeneration;
using yvo::test::finishSearch;
using yvo::test::PreviewFixture;

namespace {

// 12 groups of 599 rows: with its header, a group fills exactly 24 pages of 25 bands; 288 pages.
constexpr int kRows = 12 * 599;
constexpr int kGroupSize = 599;

class Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1200, 900);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.generate(fixture.report);
        finishGeneration(window);
        ASSERT_EQ(window.pageCount(), 288);
    }

    PageView& view() { return window.pageView(); }
    QLineEdit* child(const char* name) { return window.findChild<QLineEdit*>(QString::fromLatin1(name)); }

    PreviewFixture fixture{kRows, kGroupSize};
    PreviewWindow window;
};

TEST_F(Viewer, GoesToTheTypedPageFromTheBoxAndCtrlG) {
    QTest::keyClick(&window, Qt::Key_G, Qt::ControlModifier);
    QLineEdit* box = child("pageBox");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->hasFocus());
    QTest::keyClicks(box, "150");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(window.currentPage(), 149);
    EXPECT_EQ(window.statusText(), "Generated 100 % Page 150 of 288");
    EXPECT_EQ(box->text(), "150");

    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "9999"); // past the end: the last page
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(window.currentPage(), 287);
}

TEST_F(Viewer, ContinuousPagesScrollAndThePageCountFollows) {
    ASSERT_TRUE(view().continuous());
    QScrollBar* bar = view().verticalScrollBar();
    EXPECT_GT(bar->maximum(), 250 * bar->pageStep()) << "all pages in one scroll";
    bar->setValue(bar->maximum() / 2);
    const int middle = window.currentPage();
    EXPECT_NEAR(middle, 144, 2);
    EXPECT_EQ(window.statusText(), QStringLiteral("Generated 100 % Page %1 of 288").arg(middle + 1));

    QTest::keyClick(&window, Qt::Key_PageDown);
    EXPECT_EQ(window.currentPage(), middle + 1);
    QTest::keyClick(&window, Qt::Key_End);
    EXPECT_EQ(window.currentPage(), 287);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(&window, Qt::Key_Home);
    EXPECT_EQ(window.currentPage(), 0);
    EXPECT_EQ(bar->value(), 0);

    // The wheel moves through the pages.
    for (int turn = 0; turn < 40; ++turn) {
        QWheelEvent wheel(QPointF(200, 200), view().viewport()->mapToGlobal(QPointF(200, 200)), {}, {0, -120},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view().viewport(), &wheel);
    }
    EXPECT_GT(window.currentPage(), 0);

    // One page at a time: the scroll holds only the current page.
    view().setContinuous(false);
    window.showPage(41);
    EXPECT_EQ(window.currentPage(), 41);
    EXPECT_LE(bar->maximum(), bar->pageStep());
    QTest::keyClick(&window, Qt::Key_PageUp);
    EXPECT_EQ(window.currentPage(), 40);
    // The wheel turns the page once the page's own scroll is at its end: at once for a whole page.
    ASSERT_EQ(bar->maximum(), 0);
    for (int turn = 0; turn < 5; ++turn) {
        QWheelEvent wheel(QPointF(200, 200), view().viewport()->mapToGlobal(QPointF(200, 200)), {}, {0, -120},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view().viewport(), &wheel);
    }
    EXPECT_EQ(window.currentPage(), 45);
}

TEST_F(Viewer, ZoomStepsKeepThePointUnderTheMouse) {
    auto* box = window.findChild<QComboBox*>(QStringLiteral("zoomBox"));
    ASSERT_NE(box, nullptr);
    QStringList steps;
    for (int i = 0; i < box->count(); ++i)
        steps << box->itemText(i);
    EXPECT_EQ(steps, QStringList({"25 %", "50 %", "75 %", "100 %", "125 %", "150 %", "200 %", "300 %",
                                  "400 %", "Whole Page", "Page Width"}));

    box->setCurrentIndex(steps.indexOf("100 %"));
    Q_EMIT box->activated(box->currentIndex());
    EXPECT_DOUBLE_EQ(view().zoom(), 100);
    window.showPage(10);

    struct Step {
        Qt::KeyboardModifiers modifiers;
        int key;
        double zoom;
    };
    const Step keys[] = {{Qt::ControlModifier, Qt::Key_Plus, 125},
                         {Qt::ControlModifier, Qt::Key_Equal, 150},
                         {Qt::ControlModifier, Qt::Key_Minus, 125},
                         {Qt::ControlModifier, Qt::Key_Minus, 100}};
    for (const Step& step : keys) {
        QTest::keyClick(&window, Qt::Key(step.key), step.modifiers);
        EXPECT_DOUBLE_EQ(view().zoom(), step.zoom) << step.key;
    }

    // Ctrl+wheel: in at the mouse, up to 400 %, the page point under the mouse staying put.
    const QPoint mouse(300, 250);
    QPointF before;
    const int page = view().pageAt(mouse, &before);
    ASSERT_GE(page, 0);
    for (int turn = 0; turn < 6; ++turn) {
        QWheelEvent wheel(mouse, view().viewport()->mapToGlobal(mouse), {}, {0, 120}, Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view().viewport(), &wheel);
    }
    EXPECT_DOUBLE_EQ(view().zoom(), 400);
    QPointF after;
    EXPECT_EQ(view().pageAt(mouse, &after), page);
    EXPECT_NEAR(after.x(), before.x(), 1.0);
    EXPECT_NEAR(after.y(), before.y(), 1.0);
    // A page this large is drawn straight into the view, only its part in view: still all there.
    view().showPoint(0, QPointF(20, 12));
    const QImage shown = view().viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            dark += qGray(shown.pixel(x, y)) < 80;
    EXPECT_GT(dark, 500) << "the group header's text and the client's name, in large";

    box->setCurrentIndex(steps.indexOf("Whole Page"));
    Q_EMIT box->activated(box->currentIndex());
    EXPECT_EQ(view().fit(), PageView::Fit::WholePage);
    EXPECT_LT(view().zoom(), 100);
    box->setEditText("33 %");
    Q_EMIT box->lineEdit()->returnPressed();
    EXPECT_DOUBLE_EQ(view().zoom(), 33);
}

// Zooming in at a page's corner from 100 %, where the page fits across, to 400 %: the point stays under
// the mouse even where that needs grey room beyond the page's left or right edge. Back at Whole Page
// the page is centred again.
TEST_F(Viewer, ZoomingInAtAPageCornerKeepsThePointUnderTheMouse) {
    struct Case {
        bool continuous;
        int page;
        bool fromTopLeft; // else from the bottom right
    };
    for (const Case& c : {Case{true, 0, true}, Case{false, 41, true}, Case{false, 41, false}}) {
        SCOPED_TRACE(testing::Message() << c.continuous << " " << c.page << " " << c.fromTopLeft);
        view().setFit(PageView::Fit::WholePage);
        view().setContinuous(c.continuous);
        window.showPage(c.page);
        const QPoint centre = view().viewport()->rect().center();
        QPointF centred;
        ASSERT_GE(view().pageAt(centre, &centred), 0);
        view().setZoom(100);
        if (!c.fromTopLeft)
            view().verticalScrollBar()->setValue(view().verticalScrollBar()->maximum());
        // The first point on the page 8 pixels in from its corner, along the view's diagonal.
        const QSize room = view().viewport()->size();
        QPoint mouse;
        for (int i = 0; i < std::min(room.width(), room.height()) / 2; ++i) {
            const QPoint probe =
                c.fromTopLeft ? QPoint(i, i) : QPoint(room.width() - 1 - i, room.height() - 1 - i);
            if (view().pageAt(probe) == c.page) {
                mouse = probe + (c.fromTopLeft ? QPoint(8, 8) : QPoint(-8, -8));
                break;
            }
        }
        QPointF before;
        ASSERT_EQ(view().pageAt(mouse, &before), c.page);
        for (int turn = 0; turn < 10 && view().zoom() < 400; ++turn) {
            QWheelEvent wheel(mouse, view().viewport()->mapToGlobal(mouse), {}, {0, 120}, Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view().viewport(), &wheel);
        }
        EXPECT_DOUBLE_EQ(view().zoom(), 400);
        QPointF after;
        EXPECT_EQ(view().pageAt(mouse, &after), c.page);
        EXPECT_NEAR(after.x(), before.x(), 1.0);
        EXPECT_NEAR(after.y(), before.y(), 1.0);

        view().setFit(PageView::Fit::WholePage);
        QPointF middle;
        ASSERT_GE(view().pageAt(centre, &middle), 0);
        EXPECT_NEAR(middle.x(), centred.x(), 0.5) << "the page centred again";
    }
}

TEST_F(Viewer, FindsATextOnEveryPageAndStepsThroughTheMatches) {
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    FindBar& find = window.findBar();
    EXPECT_TRUE(find.isVisible());
    QLineEdit* field = child("findText");
    ASSERT_TRUE(field && field->hasFocus());
    QTest::keyClicks(field, "client 12"); // case-insensitive: Client 12, 120-129, 1200-1299
    finishSearch(find);
    EXPECT_EQ(find.statusText(), "111 matches");
    const auto& matches = find.search().matches();
    ASSERT_EQ(matches.size(), 111u);
    EXPECT_GT(find.search().matchesOn(matches[1].page).size(), 1u) << "Clients 120 to 129 share pages";

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(find.statusText(), "match 1 of 111");
    EXPECT_EQ(window.currentPage(), matches[0].page);
    QTest::keyClick(&window, Qt::Key_F3);
    EXPECT_EQ(find.statusText(), "match 2 of 111");
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&window, Qt::Key_F3);
    EXPECT_EQ(find.statusText(), "match 12 of 111"); // Client 1200, pages further on
    EXPECT_EQ(window.currentPage(), matches[11].page);
    EXPECT_GT(matches[11].page, matches[0].page);
    QTest::keyClick(&window, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(find.statusText(), "match 11 of 111");
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(find.statusText(), "match 10 of 111");

    find.setText("Client 7188");
    QTest::keyClick(&window, Qt::Key_F3);
    EXPECT_EQ(find.statusText(), "match 1 of 1");
    EXPECT_EQ(window.currentPage(), 287);
    // Closing the bar takes its marks off the page; opening it again puts them back.
    const auto markedPixels = [&] {
        const QImage shown = window.pageView().viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (const QColor c = shown.pixelColor(x, y);
                    c.red() > 200 && c.green() > 100 && c.blue() < 180)
                    ++count;
        return count;
    };
    EXPECT_GT(markedPixels(), 0);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_FALSE(find.isVisible());
    EXPECT_EQ(markedPixels(), 0);
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(find.isVisible());
    EXPECT_GT(markedPixels(), 0);
    find.setText("nobody");
    finishSearch(find);
    EXPECT_EQ(find.statusText(), "no match");

    // Esc in the find bar closes the bar, not the window.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(find.isVisible());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(Viewer, TheOutlineListsEveryGroupAndAClickGoesThere) {
    OutlinePanel& outline = window.outline();
    ASSERT_EQ(outline.topLevelItemCount(), 12);
    for (int group = 0; group < 12; ++group) {
        QTreeWidgetItem* item = outline.topLevelItem(group);
        EXPECT_EQ(item->text(0), QStringLiteral("Group %1").arg(group + 1));
        EXPECT_EQ(item->text(1), QString::number(group * 24 + 1));
    }
    outline.setCurrentItem(outline.topLevelItem(7));
    const QRect row = outline.visualItemRect(outline.topLevelItem(7));
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(window.currentPage(), 168);
}

TEST_F(Viewer, ThumbnailsAreDrawnLazilyMarkTheCurrentPageAndGoThereOnAClick) {
    ThumbnailsPanel& thumbnails = window.thumbnails();
    window.findChild<QTabWidget*>()->setCurrentWidget(&thumbnails);
    EXPECT_TRUE(QTest::qWaitFor([&] { return thumbnails.drawnCount() > 0; }));
    EXPECT_LT(thumbnails.drawnCount(), 30) << "only the thumbnails in view are drawn";

    window.showPage(120);
    EXPECT_EQ(thumbnails.currentIndex().row(), 120);
    const QModelIndex target = thumbnails.model()->index(122, 0);
    thumbnails.scrollTo(target);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return thumbnails.viewport()->rect().contains(thumbnails.visualRect(target)); }));
    QTest::mouseClick(thumbnails.viewport(), Qt::LeftButton, {}, thumbnails.visualRect(target).center());
    EXPECT_EQ(window.currentPage(), 122);
}

TEST_F(Viewer, TheToolbarStaysAndItsKeysWorkWhateverHasTheFocus) {
    EXPECT_EQ(window.createPopupMenu(), nullptr);
    auto* toolbar = window.findChild<QToolBar*>();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_FALSE(toolbar->toggleViewAction()->isVisible());

    const QList<QWidget*> focused{&window.outline(), &window.thumbnails(), child("pageBox")};
    int expected = 0;
    for (QWidget* widget : focused) {
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_PageDown);
        EXPECT_EQ(window.currentPage(), ++expected) << widget->metaObject()->className();
    }
    for (QAction* action : toolbar->actions()) {
        if (action->shortcut().isEmpty())
            continue;
        EXPECT_TRUE(action->toolTip().contains(action->shortcut().toString(QKeySequence::NativeText)))
            << action->toolTip().toStdString();
    }
}

TEST(ViewerWhileGenerating, FindCoversPagesStillToCome) {
    // Enough rows that the first turn of the layout cannot finish them on a fast machine.
    PreviewFixture fixture(600000, 10000);
    PreviewWindow window;
    window.show();
    window.generate(fixture.report);
    ASSERT_TRUE(window.generating());
    window.findBar().setText("Client 599999");
    EXPECT_EQ(window.findBar().search().matches().size(), 0u);
    finishGeneration(window);
    finishSearch(window.findBar());
    EXPECT_EQ(window.findBar().search().matches().size(), 1u);
    EXPECT_EQ(window.outline().topLevelItemCount(), 60);
}

// Pages of texts that differ only in case, accents, letters beyond the BMP (Deseret) and lines.
yvo::report::PageStore pagesOf(const std::vector<QStringList>& pages) {
    using namespace yvo::report;
    const auto styles = std::make_shared<const TextStyles>(
        TextStyles{{Report::makeFont(10), Qt::AlignLeft, 4.2, 3.3, std::nullopt, true, true}});
    PageStore store;
    for (const QStringList& texts : pages) {
        Page page;
        page.paper = QSizeF(215.9, 279.4);
        page.styles = styles;
        double top = 10;
        for (const QString& text : texts) {
            page.items.push_back(TextRun{QRectF(10, top, 190, 9), quint32(page.characters.size()),
                                         quint32(text.size()), 0, 50});
            page.characters += text;
            top += 10;
        }
        store.add(page);
    }
    return store;
}

TEST(TextSearch, ALaterOrSlicedSearchFindsWhatAFirstSearchOfAllPagesFinds) {
    // A search after another reads only the pages whose character pairs may hold the text.
    const yvo::report::PageStore store = pagesOf({
        {"Client 12", "Total Due:"},
        {QString::fromUtf8("ÄRGER ärger"), QString::fromUtf8("Σίσυφος ΣΊΣΥΦΟΣ")},
        {QString::fromUtf8("\U00010400\U00010428 Deseret"), "1,880.00"},
        {"nothing here"},
        {"client 1200\nsecond line"},
    });
    const struct {
        const char* text;
        int insensitive; // matches without case
        int sensitive;
    } cases[] = {
        // clang-format off
        {"client 12",            2, 1},
        {"ärger",                2, 1},
        {"ίσυφος",               2, 1}, // final sigma and capital sigma fold alike
        {"\U00010428\U00010428", 1, 0}, // the capital and the small Deseret letter
        {"\U00010400",           2, 1},
        {"1,880",                1, 1},
        {"ne\nse",               0, 0}, // a match lies within one line
        {"Due:Ä",                0, 0}, // and within one text
        {"zz",                   0, 0},
        {"e",                   12, 11},
        // clang-format on
    };
    for (const Qt::CaseSensitivity cs : {Qt::CaseInsensitive, Qt::CaseSensitive}) {
        TextSearch later;
        later.setText(QStringLiteral("x"), cs);
        later.addPages(store);
        for (const auto& c : cases) {
            const QString text = QString::fromUtf8(c.text);
            later.setText(text, cs);
            later.addPages(store);
            TextSearch first;
            first.setText(text, cs);
            first.addPages(store);
            ASSERT_EQ(int(first.matches().size()), cs == Qt::CaseSensitive ? c.sensitive : c.insensitive)
                << c.text << " case " << int(cs);
            // A search in slices of no time at all: a page a call, the same matches.
            TextSearch sliced;
            sliced.setText(text, cs);
            int calls = 1;
            while (!sliced.addPages(store, QDeadlineTimer(0)))
                ++calls;
            EXPECT_EQ(calls, store.size()) << c.text;
            for (const TextSearch* search : {&later, &sliced}) {
                ASSERT_EQ(search->matches().size(), first.matches().size()) << c.text << " case " << int(cs);
                for (std::size_t i = 0; i < first.matches().size(); ++i) {
                    EXPECT_EQ(search->matches()[i].page, first.matches()[i].page) << c.text;
                    EXPECT_EQ(search->matches()[i].rect, first.matches()[i].rect) << c.text;
                }
            }
        }
        // Pages replaced by a new run are read again, their earlier matches gone.
        later.setText(QStringLiteral("Client"), cs);
        later.addPages(store);
        later.pagesReplaced(0);
        const yvo::report::PageStore other = pagesOf({{"no one"}, {"Client 7"}});
        later.addPages(other);
        ASSERT_EQ(later.matches().size(), 1u);
        EXPECT_EQ(later.matches()[0].page, 1);
    }
}

} // namespace
