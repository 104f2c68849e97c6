// The main window, driven offscreen as a user would: what it shows, where, in which order the
// keyboard reaches it, and how the category list follows the product type.

#include "app/MainForm.h"

#include "data/YVODataModule.h"
#include "platform/db/Query.h"
#include "platform/text/StringList.h"
#include "platform/ui/Bevel.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorBitBtn.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ErrorGuard.h"
#include "tests/support/BillingFixture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A small billing file: income and expense categories, two with the same description, and one of a
// type that is neither.
const QString kCategories = QStringLiteral(R"(
INSERT INTO INEXTB VALUES (10, 'Consulting', 'IN'), (20, 'Rent', 'EX'), (11, 'Training', 'IN'),
                          (21, 'Travel', 'EX'), (12, 'Consulting', 'IN'), (30, 'Misc', 'XX');
)");

// The instant the installed clock returns; tests compare both pickers' dates against its date
// part.
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 30));

// The program's start-up as far as the main window: dmYVO connects, then Fmain is built and its
// creation handler runs. Error boxes are collected instead of shown.
class MainWindow : public testing::Test {
protected:
    // Builds either a billing fixture from sql, or an empty temporary directory whose missing
    // program file makes the connection fail. It installs the error collector and fixed clock
    // first, then creates the data module before the form, because FormCreate reads the data
    // module's queries. The globals dmYVO and Fmain are set before each creation handler runs so
    // code reaching them finds these objects. guarded reports a thrown error through the
    // presenter, so a failing handler leaves a half-initialised form to test rather than aborting
    // the constructor.
    explicit MainWindow(const QString& sql = kCategories, bool withFile = true) {
        if (withFile) {
            fixture.emplace(sql);
        } else {
            missing.emplace();
            // The name lies inside the empty directory, so nothing exists at that path.
            yvo::db::setProgramFilePath(missing->path() + QStringLiteral("/YVOreport"));
        }
        previousPresenter =
            yvo::ui::setErrorPresenter([this](const QString&, const QString& text) { errors << text; });
        previousClock = TFmain::setClock([] { return kNow; });
        dm = std::make_unique<TdmYVO>();
        dmYVO = dm.get();
        yvo::ui::guarded([this] { dm->DataModuleCreate(); });
        form = std::make_unique<TFmain>();
        Fmain = form.get();
        // An off-centre position, so the centring test fails unless showing the form moves it to
        // the screen's centre.
        form->move(211, 131);
        yvo::ui::guarded([this] { form->FormCreate(); });
    }
    // Tears down in reverse: FormDestroy releases the query copies before the form goes, and the
    // form is destroyed before the data module it reads. The globals are cleared so no later test
    // sees dangling pointers, and the clock and presenter are put back. The program path is reset
    // only when this fixture changed it.
    ~MainWindow() override {
        form->FormDestroy();
        form.reset();
        Fmain = nullptr;
        dm.reset();
        dmYVO = nullptr;
        TFmain::setClock(previousClock);
        yvo::ui::setErrorPresenter(previousPresenter);
        if (missing)
            yvo::db::setProgramFilePath({});
    }

    // Waits until the window is active so focus and key tests reach it; a failed ASSERT here ends
    // only this helper, and the test goes on.
    void show() {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Row captions in display order.
    QStringList rows() const {
        QStringList texts;
        for (int i = 0; i < form->CLBCat->count(); ++i)
            texts << form->CLBCat->item(i)->text();
        return texts;
    }
    // isChecked gives a bool, so each ticked row adds one.
    int ticked() const {
        int count = 0;
        for (int i = 0; i < form->CLBCat->count(); ++i)
            count += form->CLBCat->isChecked(i);
        return count;
    }
    // The code table can be longer than the list, since it is sized by every category of any type;
    // only the first count entries, one per row, are returned. With 6 codes and 5 rows, the first
    // 5 come back.
    std::vector<qint32> listedCodes() const {
        const auto& codes = form->productCodes();
        return {codes.begin(), codes.begin() + form->CLBCat->count()};
    }

    // Engaged only when the constructor was asked for a file.
    std::optional<yvo::test::BillingFixture> fixture;
    // Engaged only for the missing-file case; it owns the directory for the fixture's lifetime.
    std::optional<QTemporaryDir> missing;
    // Every error text reported, in the order reported.
    QStringList errors;
    // Restored in the destructor so other tests get the usual presenter.
    yvo::ui::ErrorPresenter previousPresenter;
    TFmain::Clock previousClock;
    // Owned here; dmYVO and Fmain point into these two.
    std::unique_ptr<TdmYVO> dm;
    std::unique_ptr<TFmain> form;
};

// --- What the window shows ----------------------------------------------------------------------

TEST_F(MainWindow, IsAFixedDialogFrameWithOnlyACloseBoxCentredOnTheScreen) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Corvessa Report Generator"));
    // Equal minimum and maximum sizes make the window unresizable.
    EXPECT_EQ(form->minimumSize(), QSize(370, 333));
    EXPECT_EQ(form->maximumSize(), QSize(370, 333));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::MSWindowsFixedSizeDialogHint);
    show();
    EXPECT_EQ(form->size(), QSize(370, 333));
    const QPoint centre = form->screen()->availableGeometry().center();
    // A two-pixel tolerance absorbs rounding when the frame's centre is computed.
    EXPECT_LE((form->frameGeometry().center() - centre).manhattanLength(), 2);
    // The family asked for keeps its name, while QFontInfo reports the family the font system
    // actually resolved it to.
    EXPECT_EQ(form->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(QFontInfo(form->font()).family(), QStringLiteral("Liberation Sans"));
    // A pixel size, not a point size, so the metrics do not change with the screen's resolution.
    EXPECT_EQ(form->font().pixelSize(), 11);
}

// What the user meets of the controls, rather than their table copied: everything that takes the
// focus is visible inside the window and clear of the others, only the designer's spare buttons and
// the hidden frame are hidden, and each report button says in its hint what it shows.
TEST_F(MainWindow, VisibleControlsStandInsideTheWindowClearOfEachOther) {
    show();
    const QRect client = form->rect();
    std::vector<QWidget*> focusable;
    // Direct children only, so a picker's inner editor or the list's viewport is not counted as a
    // control of its own.
    for (QWidget* widget : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(widget->objectName().toStdString());
        if (widget->isVisible() && widget->focusPolicy() != Qt::NoFocus) {
            // A direct child's geometry is in the form's coordinates, so it can be compared with
            // the client rectangle directly.
            EXPECT_TRUE(client.contains(widget->geometry())) << widget->x() << "," << widget->y();
            focusable.push_back(widget);
        }
    }
    EXPECT_GE(focusable.size(), 11u); // two pickers, three types, the list, five buttons
    // Every pair is compared once; any overlap names both controls.
    for (std::size_t i = 0; i < focusable.size(); ++i)
        for (std::size_t j = i + 1; j < focusable.size(); ++j)
            EXPECT_FALSE(focusable[i]->geometry().intersects(focusable[j]->geometry()))
                << focusable[i]->objectName().toStdString() << " and "
                << focusable[j]->objectName().toStdString();

    QStringList hidden;
    for (QWidget* widget : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!widget->isVisible())
            hidden << widget->objectName();
    // Sorted so the expectation does not depend on the order findChildren returns.
    hidden.sort();
    EXPECT_EQ(hidden,
              (QStringList{"BBCheckAll", "BBDetail", "BBSummary", "BBUnCheckAll", "Bevel3", "BitBtn1"}));

    EXPECT_EQ(form->DetailedReportRzBitBtn->toolTip(), "Show Detailed Report");
    EXPECT_EQ(form->SummaryReportRzBitBtn->toolTip(), "Show Summary Report");
    EXPECT_EQ(form->OpenInvoicesRzBitBtn->toolTip(), "Show unpaid invoices independent of date");
    // The close button's caption is its kind's, and reads Close with the C underlined.
    EXPECT_EQ(form->CloseRzBitBtn->kind(), yvo::ui::ColorBitBtn::Kind::Close);
    EXPECT_EQ(form->CloseRzBitBtn->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
}

TEST_F(MainWindow, EveryCaptionFitsItsControl) {
    show();
    // Without the direct-children filter this reaches buttons nested inside other controls too.
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        if (!button->isVisible())
            continue;
        SCOPED_TRACE(button->objectName().toStdString());
        const QFontMetrics metrics(button->font());
        // TextShowMnemonic measures the caption without the ampersand, as it is drawn; 8 pixels
        // allow for the frame.
        int needed = metrics.size(Qt::TextShowMnemonic, button->text()).width() + 8;
        if (qobject_cast<QRadioButton*>(button))
            needed += 20; // the round indicator and its gap
        else if (!button->icon().isNull())
            needed += button->iconSize().width() + 4;
        EXPECT_LE(needed, button->width());
        EXPECT_LE(metrics.height(), button->height());
    }
    // The widest date in its field, beside the drop-down button.
    const QFontMetrics metrics(form->DTPStart->font());
    // Two-digit month and day give the widest text. It is measured against the picker's inner line
    // edit, so the drop-down button's width is not counted as room, and 2 pixels allow for the
    // edit's frame.
    EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("12/28/2024")) + 2,
              form->DTPStart->findChild<QLineEdit*>()->width());
}

TEST_F(MainWindow, LooksLikeMarbleWithYellowTypesPaleListAndGreenButtons) {
    show();
    const QImage image = form->grab().toImage();
    // The grabbed image is of the whole form, so a direct child's position plus an offset inside
    // it addresses one of its pixels.
    const auto at = [&](QWidget* w, QPoint offset) { return image.pixelColor(w->pos() + offset); };
    // The marble: dark and green wherever no control covers it.
    for (const QPoint p : {QPoint(5, 5), QPoint(360, 10), QPoint(200, 320), QPoint(150, 70)}) {
        const QColor c = image.pixelColor(p);
        EXPECT_GT(c.green(), c.red()) << p.x() << "," << p.y();
        EXPECT_GT(c.green(), c.blue()) << p.x() << "," << p.y();
        EXPECT_LT(c.lightness(), 140) << p.x() << "," << p.y();
    }
    EXPECT_EQ(at(form->RBIncome, {100, 8}), QColor(255, 255, 0));
    EXPECT_EQ(at(form->CLBCat, {180, 150}), QColor(255, 255, 225));
    EXPECT_EQ(at(form->DetailedReportRzBitBtn, {5, 12}), QColor(128, 255, 128));
    EXPECT_EQ(at(form->OpenInvoicesRzBitBtn, {5, 12}), QColor(128, 255, 128));
    // Unlike the other report buttons, Close is drawn in the window's colour rather than green.
    EXPECT_EQ(at(form->CloseRzBitBtn, {5, 12}), QColor(255, 255, 225)); // the window's colour
    // The headings are white and bold over the marble.
    int white = 0;
    // Counts pixels that are exactly white across the heading; more than 40 means text is drawn
    // rather than a stray pixel.
    for (int x = 0; x < form->Label1->width(); ++x)
        for (int y = 0; y < form->Label1->height(); ++y)
            white += image.pixelColor(form->Label1->pos() + QPoint(x, y)) == QColor(255, 255, 255);
    EXPECT_GT(white, 40);
    EXPECT_TRUE(form->Label1->font().bold());
    // The calendars drop down in yellow on maroon under a light tan title bar.
    const QPalette calendar = form->DTPEnd->calendarWidget()->palette();
    EXPECT_EQ(calendar.color(QPalette::Text), QColor(255, 255, 0));
    EXPECT_EQ(calendar.color(QPalette::Base), QColor(128, 0, 0));
    EXPECT_EQ(calendar.color(QPalette::Highlight), QColor(240, 202, 166));
}

TEST_F(MainWindow, HiddenHeadingAndBevelLieUnderTheListAndThePicture) {
    show();
    // Every focusable control is stacked above every picture, label and bevel.
    const QObjectList children = form->children();
    const auto stackIndex = [&](QWidget* w) { return children.indexOf(w); };
    EXPECT_LT(stackIndex(form->Bevel1), stackIndex(form->Image1));
    EXPECT_LT(stackIndex(form->Label4), stackIndex(form->CLBCat));
    for (QWidget* graphic : std::initializer_list<QWidget*>{form->Label1, form->Label4, form->Bevel2})
        for (QWidget* control :
             std::initializer_list<QWidget*>{form->DTPStart, form->CLBCat, form->OpenInvoicesRzBitBtn})
            EXPECT_LT(stackIndex(graphic), stackIndex(control));
    // The hidden heading lies entirely within the list's rectangle, so the list, stacked above it,
    // covers it fully.
    EXPECT_TRUE(form->CLBCat->geometry().contains(form->Label4->geometry()));
}

// --- Colours under the desktop's theme -----------------------------------------------------------

// The contrast ratio of two colours as readability guidelines measure it: 1 for the same colour,
// 21 for black on white; text wants at least 4.5.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](int value) {
            // Converts an sRGB channel to linear light: below the threshold the curve is linear,
            // above it a power curve.
            const double v = value / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        // Green weighs most in perceived brightness, blue least.
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The brighter luminance goes on top, so the ratio is never below 1. White on black gives
    // (1+0.05)/(0+0.05) = 21; yellow on maroon (128,0,0) gives about (0.928+0.05)/(0.046+0.05),
    // roughly 10.2.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text as a reader sees it in an area of a rendering: its background is the
// colour most of the area's pixels have, the text the pixel that stands out most from it.
double textContrast(const QImage& image, const QRect& area) {
    // Pixels are counted by exact value, so anti-aliased edge shades count as colours of their
    // own.
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    // The most frequent colour is taken as the background; on a tie the one with the smaller value
    // wins, since max_element keeps the first maximum in key order.
    const QColor background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                  return a.second < b.second;
                              })->first;
    // Starting at 1 means an area of a single colour scores 1, well under the 4.5 the test
    // requires.
    double best = 1;
    for (const auto& [pixel, count] : counts)
        best = std::max(best, contrast(background, QColor(pixel)));
    return best;
}

// A dark desktop theme as KDE's Breeze Dark gives it: light text on dark fields and buttons.
QPalette darkTheme() {
    // This constructor takes the button colour first and the window colour second, and derives the
    // other roles from them before the overrides below.
    QPalette palette(QColor(49, 54, 59), QColor(42, 46, 50));
    const QColor text(252, 252, 252);
    // Every text role gets the same near-white.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText,
                            QPalette::HighlightedText, QPalette::ToolTipText})
        palette.setColor(role, text);
    palette.setColor(QPalette::Base, QColor(27, 30, 32));
    palette.setColor(QPalette::AlternateBase, QColor(35, 38, 41));
    palette.setColor(QPalette::Highlight, QColor(61, 174, 233));
    palette.setColor(QPalette::ToolTipBase, QColor(49, 54, 59));
    return palette;
}

// Every text of the window keeps a contrast of 4.5 or more against its background, and the selected
// type's dot stands out from the others' empty circles, whichever theme the desktop turns to.
TEST_F(MainWindow, EveryTextStaysReadableUnderALightAndADarkTheme) {
    // The application palette is replaced for each theme, so the original is kept and put back at
    // the end.
    const QPalette previous = QApplication::palette();
    const std::pair<const char*, QPalette> themes[] = {
        {"light", QApplication::style()->standardPalette()},
        {"dark", darkTheme()},
    };
    show();
    // Moves the focus off the first date field, whose selected text would paint a highlight
    // instead of the field's background.
    form->DetailedReportRzBitBtn->setFocus(); // no selection in a date field or the list
    for (const auto& [theme, palette] : themes) {
        QApplication::setPalette(palette);
        // Gives the palette change events time to repaint before the grab.
        QTest::qWait(20);
        const QImage image = form->grab().toImage();
        // Maps a rectangle in a widget's own coordinates into the form's image, which also works
        // for nested widgets.
        const auto inForm = [&](QWidget* w, const QRect& area) {
            return area.translated(w->mapTo(form.get(), QPoint()));
        };
        // The inset trims frame lines, which would otherwise count as text against the background.
        const auto whole = [&](QWidget* w, int inset) {
            return inForm(w, w->rect().adjusted(inset, inset, -inset, -inset));
        };
        const auto field = [&](yvo::ui::DatePicker* picker) {
            return whole(picker->findChild<QLineEdit*>(), 1);
        };
        const auto radioText = [&](QRadioButton* radio) {
            // Skips the 20-pixel indicator, so only the caption is measured.
            return inForm(radio, radio->rect().adjusted(20, 1, -1, -1));
        };
        QListWidgetItem* firstRow = form->CLBCat->item(0);
        ASSERT_NE(firstRow, nullptr);
        const struct {
            const char* what;
            QRect area;
        } texts[] = {
            {"start date", field(form->DTPStart)},
            {"end date", field(form->DTPEnd)},
            {"Income", radioText(form->RBIncome)},
            {"Expense", radioText(form->RBExpense)},
            {"Both", radioText(form->RBBoth)},
            {"first category",
             inForm(form->CLBCat->viewport(), form->CLBCat->visualItemRect(firstRow).adjusted(17, 0, 0, 0))},
            {"Detailed Report", whole(form->DetailedReportRzBitBtn, 3)},
            {"Summary Report", whole(form->SummaryReportRzBitBtn, 3)},
            {"Open Invoices", whole(form->OpenInvoicesRzBitBtn, 3)},
            {"Check All", whole(form->CheckAllRzBitBtn, 3)},
            {"UnCheck All", whole(form->UnCheckAllRzBitBtn, 3)},
            {"Close", whole(form->CloseRzBitBtn, 3)},
            {"1. Payment Date", whole(form->Label1, 0)},
            {"2. Product Type", whole(form->Label5, 0)},
            {"3. Product Categories", whole(form->Label2, 0)},
        };
        for (const auto& text : texts)
            EXPECT_GE(textContrast(image, text.area), 4.5) << theme << " theme, " << text.what;

        // Asks the current style where it draws the indicator, and reads the pixel at its centre:
        // filled for the selected button, hollow for the others.
        const auto dot = [&](QRadioButton* radio) {
            QStyleOptionButton option;
            option.initFrom(radio);
            const QRect indicator =
                radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
            return image.pixelColor(radio->mapTo(form.get(), indicator.center()));
        };
        // Both is the selected type from start-up, so it is compared against an unselected one.
        ASSERT_TRUE(form->RBBoth->isChecked());
        EXPECT_GE(contrast(dot(form->RBBoth), dot(form->RBIncome)), 4.5)
            << theme << " theme, the selected dot";
    }
    QApplication::setPalette(previous);
}

// --- Keyboard -----------------------------------------------------------------------------------

TEST_F(MainWindow, TabVisitsTheVisibleControlsInOrderWithOnlyTheSelectedType) {
    show();
    // Records the starting control and the focus after each of 10 Tabs, 11 names in all. The
    // expected list ends where it began, so the chain is a cycle of 10 controls.
    const auto chain = [&] {
        std::vector<QString> names;
        names.push_back(QApplication::focusWidget()->objectName());
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            names.push_back(QApplication::focusWidget()->objectName());
        }
        return names;
    };
    ASSERT_EQ(QApplication::focusWidget(), form->DTPStart);
    const std::vector<QString> both = chain();
    // Only the checked radio of the group takes part in the chain; the other two never appear.
    EXPECT_EQ(both, (std::vector<QString>{"DTPStart", "DTPEnd", "RBBoth", "CLBCat", "DetailedReportRzBitBtn",
                                          "SummaryReportRzBitBtn", "CheckAllRzBitBtn", "UnCheckAllRzBitBtn",
                                          "CloseRzBitBtn", "OpenInvoicesRzBitBtn", "DTPStart"}));
    form->RBIncome->click();
    form->DTPStart->setFocus();
    // After Income is chosen it takes the radio slot in the chain, and Both drops out.
    const std::vector<QString> income = chain();
    EXPECT_EQ(income[2], QStringLiteral("RBIncome"));
    EXPECT_EQ(std::count(income.begin(), income.end(), QStringLiteral("RBBoth")), 0);
    form->DTPStart->setFocus();
    // Shift+Tab from the first control wraps round to the last.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->OpenInvoicesRzBitBtn);
}

TEST_F(MainWindow, ArrowKeysChooseAnotherTypeAndReloadTheList) {
    show();
    form->RBBoth->setFocus();
    // Up moves the check to the previous radio in the group, and that change reloads the list with
    // expense rows only.
    QTest::keyClick(form->RBBoth, Qt::Key_Up);
    EXPECT_TRUE(form->RBExpense->isChecked());
    EXPECT_EQ(rows(), (QStringList{"Rent", "Travel"}));
}

TEST_F(MainWindow, EnterInAPickerOrTheListAndEscapeRunNothing) {
    show();
    int clicks = 0;
    // Every button is counted, hidden ones included, so any button fired by a key shows up.
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>())
        QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    // Unticks a row first, so a Check All set off by mistake would show.
    form->CLBCat->setChecked(0, false);
    for (QWidget* target : std::initializer_list<QWidget*>{form->DTPStart, form->DTPEnd, form->CLBCat}) {
        target->setFocus();
        // The main Return key, the keypad Enter and Escape are each tried on every target.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    // Lets any queued click or close run before counting.
    QTest::qWait(50);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->CLBCat->isChecked(0));
    // The date is unchanged from start-up, so the keys did not step the picker either.
    EXPECT_EQ(form->DTPStart->date(), QDate(2024, 3, 15));
}

TEST_F(MainWindow, SpaceTicksTheFocusedRowAndEnterOrSpaceClickTheFocusedButton) {
    show();
    form->CLBCat->setFocus();
    form->CLBCat->setCurrentRow(1);
    // Every row starts ticked, so Space on row 1 unticks it and leaves 4 of 5.
    QTest::keyClick(form->CLBCat, Qt::Key_Space);
    EXPECT_FALSE(form->CLBCat->isChecked(1));
    EXPECT_EQ(ticked(), 4);
    form->CheckAllRzBitBtn->setFocus();
    // Return on a focused button clicks it, ticking every row again.
    QTest::keyClick(form->CheckAllRzBitBtn, Qt::Key_Return);
    EXPECT_EQ(ticked(), 5);
    form->UnCheckAllRzBitBtn->setFocus();
    QTest::keyClick(form->UnCheckAllRzBitBtn, Qt::Key_Space);
    EXPECT_EQ(ticked(), 0);
}

TEST_F(MainWindow, AltCAndTheCloseButtonCloseTheWindow) {
    show();
    // The Alt+C shortcut may close through the event loop, so the test waits up to a second for
    // the window to hide.
    QTest::keyClick(form.get(), Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 1000));
    // Shows and activates the window again before trying the button; a direct click hides it at
    // once.
    show();
    form->CloseRzBitBtn->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// --- State and category selection ---------------------------------------------------------------

TEST_F(MainWindow, OpensOnTodayWithBothSelectedAndEveryCategoryTicked) {
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(form->DTPStart->date(), QDate(2024, 3, 15));
    EXPECT_EQ(form->DTPEnd->date(), QDate(2024, 3, 15));
    EXPECT_TRUE(form->RBBoth->isChecked());
    EXPECT_FALSE(form->RBIncome->isChecked());
    EXPECT_FALSE(form->RBExpense->isChecked());
    // In the query's order; the category of another type is left out.
    EXPECT_EQ(rows(), (QStringList{"Consulting", "Training", "Consulting", "Rent", "Travel"}));
    EXPECT_EQ(ticked(), 5);
    // Sized by the count of every category, whatever its type.
    EXPECT_EQ(form->productCodes().size(), 6u);
    // With 6 codes and 5 rows, only the listed rows' codes are compared.
    EXPECT_EQ(listedCodes(), (std::vector<qint32>{10, 11, 12, 20, 21}));
}

TEST_F(MainWindow, TakesPristineCopiesOfTheThreeReportQueries) {
    ASSERT_NE(form->detailSQL(), nullptr);
    ASSERT_NE(form->summarySQL(), nullptr);
    ASSERT_NE(form->inExDetailSQL(), nullptr);
    // The copies hold the same lines as the data module's queries at the time the form was
    // created.
    EXPECT_EQ(form->detailSQL()->lines(), dmYVO->QDetailReport->sql().lines());
    EXPECT_EQ(form->summarySQL()->lines(), dmYVO->QSummary->sql().lines());
    EXPECT_EQ(form->inExDetailSQL()->lines(), dmYVO->QInExDetail->sql().lines());
    // Changing the query's own text afterwards must leave the copy at its 23 lines.
    dmYVO->QDetailReport->sql().insert(18, QStringLiteral("FALSE and"));
    EXPECT_EQ(form->detailSQL()->count(), 23); // a copy, not the query's own lines
    // FormDestroy releases all three copies and resets their pointers to null.
    form->FormDestroy();
    EXPECT_EQ(form->detailSQL(), nullptr);
    EXPECT_EQ(form->summarySQL(), nullptr);
    EXPECT_EQ(form->inExDetailSQL(), nullptr);
}

TEST_F(MainWindow, ChoosingATypeReloadsItsCategoriesAllTicked) {
    struct Case {
        const char* why;
        // A pointer to a member of the form, so each case names the radio button to click without
        // needing the form itself.
        QRadioButton* TFmain::*button;
        QStringList rows;
        std::vector<qint32> codes;
    };
    const Case cases[] = {
        {"Income lists only IN", &TFmain::RBIncome, {"Consulting", "Training", "Consulting"}, {10, 11, 12}},
        {"Expense lists only EX", &TFmain::RBExpense, {"Rent", "Travel"}, {20, 21}},
        {"Both lists IN and EX",
         &TFmain::RBBoth,
         {"Consulting", "Training", "Consulting", "Rent", "Travel"},
         {10, 11, 12, 20, 21}},
        {"back to Income after Both",
         &TFmain::RBIncome,
         {"Consulting", "Training", "Consulting"},
         {10, 11, 12}},
    };
    // The cases run in sequence on one form, so the last one checks returning to Income after
    // Both.
    for (const Case& c : cases) {
        form->BBUnCheckAllClick(); // hand-made ticks are not carried over
        (form.get()->*c.button)->click();
        EXPECT_EQ(rows(), c.rows) << c.why;
        EXPECT_EQ(listedCodes(), c.codes) << c.why;
        // Every reloaded row comes back ticked.
        EXPECT_EQ(ticked(), c.rows.size()) << c.why;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(MainWindow, ClickingTheSelectedTypeDoesNotReload) {
    form->CLBCat->setChecked(1, false);
    // A row added straight to the database shows only if the list is reloaded.
    fixture->exec(QStringLiteral("INSERT INTO INEXTB VALUES (13, 'Royalties', 'IN');"));
    // Both is already selected, so this click must keep row 1 unticked and leave out the new row.
    form->RBBoth->click();
    EXPECT_FALSE(form->CLBCat->isChecked(1));
    EXPECT_FALSE(rows().contains(QStringLiteral("Royalties")));
}

TEST_F(MainWindow, SameDescriptionsAreRowsOfTheirOwnWithTheirOwnCodes) {
    form->RBIncome->click();
    ASSERT_EQ(rows().count(QStringLiteral("Consulting")), 2);
    // The codes sit at the two Consulting rows' positions, 0 and 2, so each code is tied to its
    // row rather than found by description.
    EXPECT_EQ(form->productCodes()[0], 10);
    EXPECT_EQ(form->productCodes()[2], 12);
}

TEST_F(MainWindow, CheckAllAndUnCheckAllButtons) {
    form->UnCheckAllRzBitBtn->click();
    EXPECT_EQ(ticked(), 0);
    // A single hand-ticked row before Check All must not change the end count of 5.
    form->CLBCat->setChecked(3, true);
    form->CheckAllRzBitBtn->click();
    EXPECT_EQ(ticked(), 5);
}

TEST_F(MainWindow, CategoriesAddedWhileRunningGetCodesOfTheirOwn) {
    // Counted 6 at start; the Income list grows to 5 and Both to 7 rows, past the count.
    fixture->exec(QStringLiteral("INSERT INTO INEXTB VALUES (14, 'Royalties', 'IN'), (15, 'Grants', 'IN'),"
                                 " (22, 'Phone', 'EX'), (23, 'Fuel', 'EX');"));
    // Income reloads 5 rows and Both then 9, more than the 6 counted at start, so the code table
    // must have grown to hold one code per row.
    form->RBIncome->click();
    form->RBBoth->click();
    ASSERT_EQ(form->CLBCat->count(), 9);
    EXPECT_GE(form->productCodes().size(), 9u);
    EXPECT_EQ(listedCodes(), (std::vector<qint32>{10, 11, 12, 14, 15, 20, 21, 22, 23}));
    EXPECT_EQ(ticked(), 9);
}

TEST_F(MainWindow, AFailingCategoryQueryEmptiesTheListUntilAReloadSucceeds) {
    // The category query now fails because its table is gone.
    fixture->exec(QStringLiteral("ALTER TABLE INEXTB RENAME TO GONE;"));
    form->RBIncome->click();
    // One error for the failed reload, and the radio still shows the chosen type.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(form->CLBCat->count(), 0);
    EXPECT_TRUE(form->RBIncome->isChecked());
    // On the empty list, both buttons run without adding an error.
    form->CheckAllRzBitBtn->click(); // the window stays usable
    form->UnCheckAllRzBitBtn->click();
    EXPECT_EQ(errors.size(), 1);
    fixture->exec(QStringLiteral("ALTER TABLE GONE RENAME TO INEXTB;"));
    // Restoring the table and choosing another type reloads normally, all rows ticked.
    form->RBExpense->click();
    EXPECT_EQ(rows(), (QStringList{"Rent", "Travel"}));
    EXPECT_EQ(ticked(), 2);
}

class EmptyCategories : public MainWindow {
protected:
    // An empty script, so the fixture adds no categories and the category query returns no rows.
    EmptyCategories() : MainWindow(QString()) {}
};

TEST_F(EmptyCategories, OpenNormallyWithAnEmptyList) {
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(form->CLBCat->count(), 0);
    // With no categories counted, the code table is empty too.
    EXPECT_TRUE(form->productCodes().empty());
    // Check All and a change of type on the empty list leave it empty.
    form->CheckAllRzBitBtn->click();
    form->RBExpense->click();
    EXPECT_EQ(form->CLBCat->count(), 0);
    show();
    EXPECT_TRUE(form->isVisible());
}

class MissingDatabase : public MainWindow {
protected:
    // No fixture and no file, so the connection and every query fail.
    MissingDatabase() : MainWindow(QString(), false) {}
};

TEST_F(MissingDatabase, ShowsTheErrorsAndOpensWithAnEmptyList) {
    // The connection's error, then FormCreate's first query's; the rest of FormCreate is skipped.
    EXPECT_EQ(errors.size(), 2) << errors.join(u'\n').toStdString();
    EXPECT_EQ(form->CLBCat->count(), 0);
    EXPECT_TRUE(form->productCodes().empty());
    // The date is still set from the clock despite the failed queries.
    EXPECT_EQ(form->DTPStart->date(), QDate(2024, 3, 15));
    ASSERT_NE(form->detailSQL(), nullptr); // the snapshots are taken before the first query
    EXPECT_EQ(form->detailSQL()->count(), 23);
    show();
    // Choosing a type retries the category query, which fails again and adds exactly one error.
    form->RBIncome->click();
    EXPECT_EQ(errors.size(), 3);
    EXPECT_EQ(form->CLBCat->count(), 0);
    EXPECT_TRUE(form->RBIncome->isChecked());
    // The Close button still works on a window whose database never opened.
    form->CloseRzBitBtn->click();
    EXPECT_FALSE(form->isVisible());
}

} // namespace
