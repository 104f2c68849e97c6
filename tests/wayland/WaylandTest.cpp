// The program as a native Wayland client of a real compositor (a headless weston, started by
// under-weston.sh): each report's preview window opens and closes, and the main window, asked to be
// maximised and to fill the screen, follows the compositor without ending the program; it draws its
// own dialog frame, with a close box only.

#include "platform/ui/ColorBitBtn.h"
#include "platform/ui/DialogFrame.h"
#include "platform/ui/ErrorGuard.h"
#include "tests/e2e/Program.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <ctime>

namespace {

using yvo::preview::PreviewWindow;
using yvo::test::openPreviewWindows;
using yvo::test::Program;
using yvo::test::whenPreviewWindowsOpen;

const QString kBilling =
    QStringLiteral("INSERT INTO INEXTB VALUES (1, 'Consulting', 'IN'), (3, 'Rent', 'EX');"
                   "INSERT INTO CLIENTS VALUES (1, 'Anna', 'Smith', 'Acme', 0, 0, 0);"
                   "INSERT INTO TRANS VALUES (1, 1, 1, 45352, 1500, 1000), (2, 1, 3, 45361, 300, 300);");

// Waits until the compositor has answered every request so far and the program has handled the
// answers: two round trips through the event loop, then the repaints they caused.
void settle() {
    for (int i = 0; i < 2; ++i)
        QTest::qWait(200);
}

bool inState(Qt::WindowState state) {
    return Fmain->windowHandle()->windowStates().testFlag(state);
}

TEST(Wayland, EachReportOpensInAPreviewWindow) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    Program p(kBilling);
    auto recording = yvo::report::setPreviewHost(std::make_unique<yvo::preview::PreviewWindowHost>());
    for (yvo::ui::ColorBitBtn* button :
         {Fmain->DetailedReportRzBitBtn, Fmain->SummaryReportRzBitBtn, Fmain->OpenInvoicesRzBitBtn}) {
        int pages = 0;
        bool maximised = false;
        whenPreviewWindowsOpen(1, [&] {
            PreviewWindow* window = openPreviewWindows().at(0);
            settle();
            pages = window->pageCount();
            maximised = window->windowHandle()->windowStates().testFlag(Qt::WindowMaximized);
            window->close();
        });
        button->click(); // returns when its preview window has closed
        EXPECT_EQ(pages, 1) << button->text().toStdString();
        EXPECT_TRUE(maximised) << button->text().toStdString();
    }
    EXPECT_TRUE(openPreviewWindows().empty());
    EXPECT_TRUE(p.errors().isEmpty()) << p.errors().join(u'\n').toStdString();
    yvo::report::setPreviewHost(std::move(recording));
}

// A fixed window told to maximise or to fill the screen must still cover exactly the area the
// compositor gives, or weston ends the program ("does not match the configured maximized state").
TEST(Wayland, TheMainWindowOutlivesBeingMaximisedAndFullScreen) {
    Program p(kBilling);
    settle();
    const QSize normal = Fmain->size();
    const auto* bar = Fmain->findChild<yvo::ui::DialogTitleBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(normal, QSize(370, 333 + bar->height()));
    const std::pair<const char*, Qt::WindowState> states[] = {
        {"maximised", Qt::WindowMaximized},
        {"full screen", Qt::WindowFullScreen},
    };
    for (const auto& [why, state] : states) {
        Fmain->setWindowState(state);
        settle();
        EXPECT_TRUE(inState(state)) << why;
        EXPECT_GT(Fmain->width(), normal.width()) << why;
        EXPECT_TRUE(Fmain->isVisible()) << why;
        Fmain->setWindowState(Qt::WindowNoState);
        settle();
        EXPECT_EQ(Fmain->size(), normal) << why;
        EXPECT_EQ(Fmain->minimumSize(), normal) << why;
        EXPECT_EQ(Fmain->maximumSize(), normal) << why;
    }
    // Still the program: a report runs as before.
    EXPECT_TRUE(p.run(Fmain->SummaryReportRzBitBtn).has_value());
    EXPECT_TRUE(p.errors().isEmpty()) << p.errors().join(u'\n').toStdString();
}

// Qt's own Wayland frame always has boxes to minimise and maximise; the main window is a dialog
// frame with a close box only, so it draws its title bar itself, above its 370 x 333 client area.
TEST(Wayland, TheMainWindowHasADialogFrameWithOnlyACloseBox) {
    Program p(kBilling);
    settle();
    EXPECT_EQ(Fmain->windowHandle()->frameMargins(), QMargins()) << "Qt draws a frame of its own";
    auto* bar = Fmain->findChild<yvo::ui::DialogTitleBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 370, bar->height()));
    EXPECT_GT(bar->height(), 0);
    EXPECT_EQ(bar->findChildren<QAbstractButton*>().size(), 1);
    EXPECT_EQ(Fmain->Image1->geometry(), QRect(0, bar->height(), 370, 333)) << "the client area";
    EXPECT_LT(Fmain->DTPStart->y(), Fmain->CLBCat->y()) << "the controls keep their places";

    bar->closeBox()->click();
    settle();
    EXPECT_FALSE(Fmain->isVisible());
    EXPECT_TRUE(p.errors().isEmpty()) << p.errors().join(u'\n').toStdString();
}

// The error box, a dialog over the main window, gets the same frame: its text below the caption.
TEST(Wayland, TheErrorBoxHasADialogFrameWithOnlyACloseBox) {
    QMargins qtFrame{-1, -1, -1, -1};
    int closeBoxes = -1;
    bool textBelowCaption = false;
    QTimer::singleShot(500, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible())
                continue;
            qtFrame = box->windowHandle()->frameMargins();
            if (const auto* bar = box->findChild<yvo::ui::DialogTitleBar*>()) {
                closeBoxes = int(bar->findChildren<QAbstractButton*>().size());
                const auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                textBelowCaption = text && text->mapTo(box, QPoint()).y() >= bar->height() &&
                                   bar->width() == box->width();
            }
            box->accept();
        }
    });
    yvo::ui::showErrorBox(QStringLiteral("Could not find file 'YVO.mdb'"));
    EXPECT_EQ(qtFrame, QMargins()) << "Qt draws a frame of its own";
    EXPECT_EQ(closeBoxes, 1);
    EXPECT_TRUE(textBelowCaption);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("TZ", "UTC");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
