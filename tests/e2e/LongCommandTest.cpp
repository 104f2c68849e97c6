// A report command whose query runs long, driven as a user drives it: while the query runs the main
// window repaints, shows the busy cursor and a note, and starts nothing however the user clicks or
// types; Esc ends the command quietly; afterwards the program works as before.

#include "platform/db/Query.h"
#include "platform/ui/BusyWait.h"
#include "platform/ui/ColorBitBtn.h"
#include "tests/e2e/Program.h"

#include <QLabel>
#include <QRadioButton>
#include <condition_variable>
#include <mutex>

using namespace yvo::test;

namespace {

const QString kBilling = QStringLiteral(
    "INSERT INTO INEXTB VALUES (1, 'Consulting', 'IN'), (2, 'Rent', 'EX');"
    "INSERT INTO CLIENTS VALUES (1, 'Anna', 'Smith', 'Acme', 0, 0, 0);"
    "INSERT INTO TRANS VALUES (1, 1, 1, 45366, 1500, 1000), (2, 1, 2, 45366, 300, 300);"); // 3/15/2024

// Makes the next query run long: its work waits until the test lets it go or the user presses Esc,
// inside the program's own wait. whileRunning runs from the event loop as soon as that wait begins.
class SlowNextQuery {
public:
    explicit SlowNextQuery(std::function<void()> whileRunning) : m_real(yvo::db::setWaitHook(nullptr)) {
        yvo::db::setWaitHook([this, whileRunning](const auto& work, const auto& interrupt) {
            if (std::exchange(m_used, true)) {
                m_real(work, interrupt);
                return;
            }
            QTimer::singleShot(0, whileRunning);
            m_real(
                [&] {
                    waitForRelease();
                    work();
                },
                [&] {
                    interrupt(); // before the work goes on, or it might end first
                    release();
                });
        });
    }
    ~SlowNextQuery() {
        release();
        yvo::db::setWaitHook(std::move(m_real));
    }
    SlowNextQuery(const SlowNextQuery&) = delete;
    SlowNextQuery& operator=(const SlowNextQuery&) = delete;

    void release() {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_releasedChanged.notify_all();
    }

private:
    void waitForRelease() {
        std::unique_lock lock(m_mutex);
        m_releasedChanged.wait(lock, [this] { return m_released; });
    }

    yvo::db::WaitHook m_real;
    bool m_used = false;
    std::mutex m_mutex;
    std::condition_variable m_releasedChanged;
    bool m_released = false;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) : m_widget(widget) { widget.installEventFilter(this); }
    ~PaintCounter() override { m_widget.removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }

private:
    QWidget& m_widget;
};

QLabel* busyNote() {
    return Fmain->findChild<QLabel*>(QLatin1String(yvo::ui::BusyWait::noteName));
}

// What the user does while the query runs: double-clicks the same button, clicks the other report
// buttons, presses Space on a focused one and types into a date picker.
void clickAndTypeEverywhere() {
    QTest::mouseDClick(Fmain->DetailedReportRzBitBtn, Qt::LeftButton);
    QTest::mouseClick(Fmain->DetailedReportRzBitBtn, Qt::LeftButton);
    QTest::mouseClick(Fmain->SummaryReportRzBitBtn, Qt::LeftButton);
    QTest::mouseClick(Fmain->OpenInvoicesRzBitBtn, Qt::LeftButton);
    QTest::keyClick(Fmain->OpenInvoicesRzBitBtn, Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClicks(Fmain->DTPStart, QStringLiteral("1/1/2020"));
    QTest::mouseClick(Fmain->RBIncome, Qt::LeftButton);
}

} // namespace

TEST(LongCommand, WhileTheQueryRunsTheWindowRepaintsShowsItIsBusyAndStartsNothing) {
    struct Case {
        const char* why;
        bool pressEsc;
        std::size_t previews; // after the command
    };
    const Case cases[] = {
        {"the query runs to its end: one preview, however often the user clicked", false, 1},
        {"Esc stops the query: no preview and no error box", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Program p(kBilling);
        const QDate start = Fmain->DTPStart->date();
        PaintCounter paints(*Fmain);
        bool sawEverything = false;
        SlowNextQuery slow([&] {
            EXPECT_TRUE(yvo::ui::BusyWait::running());
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            const int painted = paints.count;
            Fmain->update();
            EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count > painted; }))
                << "no repaint while waiting";
            EXPECT_TRUE(QTest::qWaitFor([] { return busyNote() && busyNote()->isVisible(); }));
            // The note hides no control, not even a corner of Check All or Close.
            for (const QWidget* control :
                 Fmain->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (control->isVisible() && control->focusPolicy() != Qt::NoFocus) {
                    EXPECT_FALSE(control->geometry().intersects(busyNote()->geometry()))
                        << control->objectName().toStdString();
                }
            }
            clickAndTypeEverywhere();
            EXPECT_TRUE(yvo::ui::BusyWait::running());
            sawEverything = true;
            if (c.pressEsc)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                slow.release();
        });
        QTest::mouseClick(Fmain->DetailedReportRzBitBtn, Qt::LeftButton);

        EXPECT_TRUE(sawEverything);
        EXPECT_EQ(p.previews().size(), c.previews);
        EXPECT_EQ(p.errors(), QStringList());
        EXPECT_FALSE(yvo::ui::BusyWait::running());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        ASSERT_NE(busyNote(), nullptr);
        EXPECT_FALSE(busyNote()->isVisible());
        EXPECT_EQ(Fmain->DTPStart->date(), start);
        EXPECT_TRUE(Fmain->RBBoth->isChecked());

        // The program goes on as before: the next commands run, each once.
        const auto detailed = p.run(Fmain->DetailedReportRzBitBtn);
        ASSERT_TRUE(detailed.has_value());
        EXPECT_TRUE(lines(*detailed).contains(QStringLiteral("Net Income : $1,000.00 - $300.00 = $700.00")));
        EXPECT_TRUE(p.run(Fmain->OpenInvoicesRzBitBtn).has_value());
        EXPECT_EQ(p.previews().size(), c.previews + 2);
        EXPECT_EQ(p.errors(), QStringList());
    }
}
