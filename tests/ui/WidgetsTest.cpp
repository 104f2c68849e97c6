/*
 * Exercises the platform's own widgets on a live screen: the design fonts, the coloured button
 * with its close kind and glyph, the locale-aware date picker with its calendar colours and typed
 * entry, and the check list box. Host gives each widget a shown, active window, so focus, Tab and
 * key clicks take the same paths as on a desktop, and pixel() reads back what a widget actually
 * painted. Table-driven tests run each case in a fresh window, often under a LocaleScope, and
 * print the case's why text on failure. The picker tests depend on partCentre to click inside one
 * part of the displayed date.
 */
#include "platform/text/Regional.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorBitBtn.h"
#include "platform/ui/Colours.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Glyphs.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFontInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

using yvo::ui::CheckListBox;
using yvo::ui::ColorBitBtn;
using yvo::ui::DatePicker;
namespace colours = yvo::ui::colours;

namespace {

// A shown, active window to put one widget in, so focus and keys behave as on a desktop.
struct Host {
    // The window palette is set to clInfoBk, so a widget that takes its window's colour is visibly
    // different from one that paints its own.
    QWidget window;
    Host() {
        window.resize(300, 200);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, colours::clInfoBk);
        window.setPalette(palette);
    }
    // Focus is given only after the window is active, and pending events are then processed, so
    // the focus change has been handled before the test sends keys.
    void show(QWidget& focus) {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        focus.setFocus();
        QApplication::processEvents();
    }
};

QColor pixel(QWidget& widget, QPoint at) {
    // grab renders the widget itself, so this is the colour actually painted rather than the one
    // held in the palette.
    return widget.grab().toImage().pixelColor(at);
}

TEST(Fonts, DesignFontsResolveToTheMetricCompatibleSans) {
    const QFont font = yvo::ui::msSansSerif();
    // The requested family name is kept, while QFontInfo reports the font actually matched; Arial
    // must resolve to the same face.
    EXPECT_EQ(font.family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
    EXPECT_TRUE(yvo::ui::msSansSerif(true).bold());
    QFont arial(QStringLiteral("Arial"));
    EXPECT_EQ(QFontInfo(arial).family(), QStringLiteral("Liberation Sans"));
}

TEST(ColorBitBtn, PaintsItsOwnColourOrElseItsWindows) {
    Host host;
    ColorBitBtn own(&host.window);
    own.setColor(QColor(128, 255, 128));
    ColorBitBtn plain(&host.window);
    plain.move(0, 40);
    EXPECT_EQ(own.size(), QSize(75, 25));
    EXPECT_EQ(own.faceColor(), QColor(128, 255, 128));
    // With no colour set, the face follows its window's palette, here clInfoBk from Host.
    EXPECT_EQ(plain.faceColor(), colours::clInfoBk);
    host.show(own);
    // The point (10, 12) lies inside the face, away from the border.
    EXPECT_EQ(pixel(own, {10, 12}), QColor(128, 255, 128));
    EXPECT_EQ(pixel(plain, {10, 12}), colours::clInfoBk);
}

TEST(ColorBitBtn, CloseKindSuppliesCaptionAndGlyphUnlessACaptionIsStored) {
    ColorBitBtn close;
    close.setKind(ColorBitBtn::Kind::Close);
    EXPECT_EQ(close.text(), QStringLiteral("&Close"));
    EXPECT_FALSE(close.icon().isNull());
    EXPECT_EQ(close.iconSize(), QSize(16, 16));

    ColorBitBtn stored;
    stored.setText(QStringLiteral("Quit"));
    // The caption is set before the kind, and the stored caption must survive setKind.
    stored.setKind(ColorBitBtn::Kind::Close);
    EXPECT_EQ(stored.text(), QStringLiteral("Quit"));
}

TEST(ColorBitBtn, SpaceEnterAndMnemonicClickItWhenFocused) {
    Host host;
    ColorBitBtn button(&host.window);
    button.setKind(ColorBitBtn::Kind::Close);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    host.show(button);
    QTest::keyClick(&button, Qt::Key_Space);
    QTest::keyClick(&button, Qt::Key_Return);
    QTest::keyClick(&button, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(&button, Qt::Key_Return, Qt::ControlModifier);
    // Space, Return and keypad Enter click the button, while Ctrl+Return does not, which gives 3
    // clicks.
    EXPECT_EQ(clicks.count(), 3);
    // Alt+C matches the mnemonic in "&Close" and is sent to the window, not to the button. The
    // click arrives later, so the test waits up to a second for the fourth.
    QTest::keyClick(&host.window, Qt::Key_C, Qt::AltModifier); // clicks after a short animation
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks.count() == 4; }, 1000));
    EXPECT_TRUE(host.window.isVisible()); // a click never closes the window by itself
}

TEST(ColorBitBtn, DrawsAFocusRectangleOnlyWhileFocused) {
    Host host;
    ColorBitBtn button(&host.window);
    button.setColor(QColor(128, 255, 128));
    ColorBitBtn other(&host.window);
    other.move(0, 40);
    // Focus goes to the other button first, so the first image shows this button unfocused.
    host.show(other);
    const QImage unfocused = button.grab().toImage();
    button.setFocus();
    QApplication::processEvents();
    const QImage focused = button.grab().toImage();
    // The dotted line along the top of the rectangle, four pixels inside the edge.
    const auto dots = [](const QImage& image) {
        int count = 0;
        for (int x = 4; x < 71; ++x)
            count += image.pixelColor(x, 4) == colours::clBlack;
        return count;
    };
    EXPECT_EQ(dots(unfocused), 0);
    EXPECT_GT(dots(focused), 25);
}

TEST(Glyphs, CloseGlyphHasRedArrowAndAGreyedCopy) {
    const QIcon glyph = yvo::ui::closeGlyph();
    const QImage normal = glyph.pixmap(16, 16, QIcon::Normal).toImage();
    const QImage disabled = glyph.pixmap(16, 16, QIcon::Disabled).toImage();
    ASSERT_EQ(normal.size(), QSize(16, 16));
    int red = 0;
    int coloured = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QColor n = normal.pixelColor(x, y);
            const QColor d = disabled.pixelColor(x, y);
            // red counts opaque, strongly red pixels. coloured counts any visible pixel of the
            // disabled copy whose channels differ, so it stays at 0 only for an all-grey copy.
            red += n.alpha() == 255 && n.red() > 150 && n.green() < 60;
            coloured += d.alpha() > 0 && (d.red() != d.green() || d.green() != d.blue());
        }
    }
    EXPECT_GT(red, 10);
    EXPECT_EQ(coloured, 0);
}

TEST(DatePicker, ShowsTheLocalesShortDateWithAFourDigitYear) {
    struct Case {
        const char* why;
        QLocale locale;
        const char* shown;
    };
    // All three cases format 5 March 2024: the US format has no leading zeros, while German and
    // British formats pad the day and month.
    const Case cases[] = {
        {"US month first", QLocale(QLocale::English, QLocale::UnitedStates), "3/5/2024"},
        {"German day first with dots", QLocale(QLocale::German, QLocale::Germany), "05.03.2024"},
        {"British two-digit year widened", QLocale(QLocale::English, QLocale::UnitedKingdom), "05/03/2024"},
    };
    for (const Case& c : cases) {
        // The scope lasts for one case, and the picker is created inside it so that it reads that
        // locale.
        yvo::test::LocaleScope scope(c.locale);
        DatePicker picker;
        picker.setDate(QDate(2024, 3, 5));
        EXPECT_EQ(picker.findChild<QLineEdit*>()->text(), QLatin1String(c.shown)) << c.why;
        EXPECT_TRUE(picker.calendarPopup()) << c.why;
    }
}

TEST(DatePicker, CalendarTakesItsColoursWithoutRedWeekends) {
    DatePicker picker;
    // The checks below map the fifth colour to Base, the second to Text, the third to Highlight,
    // the fourth to HighlightedText and the sixth to disabled Text.
    picker.setCalendarColors({colours::clWhite, colours::clYellow, QColor(240, 202, 166), colours::clBlack,
                              colours::clMaroon, colours::clInactiveCaptionText});
    const QCalendarWidget* calendar = picker.calendarWidget();
    const QPalette palette = calendar->palette();
    EXPECT_EQ(palette.color(QPalette::Base), colours::clMaroon);
    EXPECT_EQ(palette.color(QPalette::Text), colours::clYellow);
    EXPECT_EQ(palette.color(QPalette::Highlight), QColor(240, 202, 166));
    EXPECT_EQ(palette.color(QPalette::HighlightedText), colours::clBlack);
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), colours::clInactiveCaptionText);
    // Weekend day names take the text colour, not a separate weekend colour.
    EXPECT_EQ(calendar->weekdayTextFormat(Qt::Sunday).foreground().color(), colours::clYellow);
    EXPECT_EQ(calendar->weekdayTextFormat(Qt::Saturday).foreground().color(), colours::clYellow);
}

TEST(DatePicker, TabLeavesThePickerAndEnterIsPassedOn) {
    Host host;
    DatePicker picker(&host.window);
    QLineEdit next(&host.window);
    next.move(0, 40);
    host.show(picker);
    // Keys go to whatever widget holds focus, which may be a child inside the picker.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &next);

    picker.setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &enter);
    // The picker leaves Return unaccepted, so the event can propagate to its parent.
    EXPECT_FALSE(enter.isAccepted());
}

TEST(DatePicker, ADateTypedAsShownFillsThePickerAndKeepsTheFocus) {
    struct Case {
        const char* why;
        QLocale locale;
        const char* typed;
        QDate date;
    };
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const Case cases[] = {
        {"one-digit month and day", us, "3/1/2024", {2024, 3, 1}},
        {"a complete month moves on by itself: the separator after it is not a second step",
         us,
         "12/31/2024",
         {2024, 12, 31}},
        {"one-digit month that could take a second digit", us, "1/31/2025", {2025, 1, 31}},
        {"German, two-digit day and month", german, "01.03.2024", {2024, 3, 1}},
        {"German, one-digit day and month", german, "1.3.2024", {2024, 3, 1}},
    };
    for (const Case& c : cases) {
        yvo::test::LocaleScope scope(c.locale);
        Host host;
        DatePicker picker(&host.window);
        QLineEdit next(&host.window);
        next.move(0, 40);
        // The start date 2023-07-15 differs in every part from each expected date, so each part
        // that is typed shows in the result.
        picker.setDate(QDate(2023, 7, 15));
        host.show(picker);
        // A double click selects the first part of the date, as a user starts typing over it.
        auto* edit = picker.findChild<QLineEdit*>();
        // x = 4 lands in the first part of the displayed date.
        QTest::mouseDClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        QTest::keyClicks(QApplication::focusWidget(), QLatin1String(c.typed));
        EXPECT_EQ(QApplication::focusWidget(), &picker) << c.why;
        EXPECT_EQ(picker.date().toString(Qt::ISODate), c.date.toString(Qt::ISODate)) << c.why;
        // Focus stays on the picker after the last digit, and the next field stays empty, so no
        // keystroke reached it.
        EXPECT_TRUE(next.text().isEmpty()) << c.why;
    }
}

// How the focus reaches a picker before typing: a click in one of its parts (0 is the first part shown),
// Tab from the control before it or Shift+Tab from the control after it.
enum class Reach { ClickPart0, ClickPart1, ClickPart2, Tab, ShiftTab };

// The middle of the n-th run of digits of the picker's text, where a click lands in that part.
QPoint partCentre(QLineEdit& edit, int part) {
    // Walks the text to the part-th run of digits. For "12/12/2026", part 0 spans [0, 2), part 1
    // spans [3, 5) and part 2 spans [6, 10). The cursor rectangles at the start and end of that
    // run give two pixel x positions, and their midpoint is returned.
    const QString text = edit.text();
    int start = -1;
    int end = 0;
    for (int n = 0; n <= part; ++n) {
        start = end;
        while (start < text.size() && !text.at(start).isDigit())
            ++start;
        end = start;
        while (end < text.size() && text.at(end).isDigit())
            ++end;
    }
    // Moving the cursor changes the edit's state, so the caller's cursor position is kept and
    // restored afterwards.
    const int keep = edit.cursorPosition();
    edit.setCursorPosition(start);
    const int left = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    edit.setCursorPosition(end);
    const int right = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    edit.setCursorPosition(keep);
    return {(left + right) / 2, edit.height() / 2};
}

TEST(DatePicker, TypingReplacesThePartReachedAndMovesOnAsANativePickerDoes) {
    struct Case {
        const char* why;
        const char* locale;
        Reach reach;
        const char* typed; // then Tab leaves the picker
        QDate date;
    };
    // Every case starts from 12/12/2026.
    const Case cases[] = {
        {"month clicked, a whole date typed", "en_US", Reach::ClickPart0, "1/1/2025", {2025, 1, 1}},
        {"day clicked, two digits", "en_US", Reach::ClickPart1, "15", {2026, 12, 15}},
        {"day clicked, one digit", "en_US", Reach::ClickPart1, "5", {2026, 12, 5}},
        {"year clicked", "en_US", Reach::ClickPart2, "2025", {2025, 12, 12}},
        {"year clicked, an early year", "en_US", Reach::ClickPart2, "1700", {1700, 12, 12}},
        {"year clicked, the first year the date type holds",
         "en_US",
         Reach::ClickPart2,
         "0100",
         {100, 12, 12}},
        {"month clicked, a complete month moves on by itself",
         "en_US",
         Reach::ClickPart0,
         "1031/1999",
         {1999, 10, 31}},
        {"month clicked, a digit no month can follow moves on",
         "en_US",
         Reach::ClickPart0,
         "37",
         {2026, 3, 7}},
        {"Tab selects the month", "en_US", Reach::Tab, "3/4/2024", {2024, 3, 4}},
        {"Shift+Tab selects the year", "en_US", Reach::ShiftTab, "2024", {2024, 12, 12}},
        {"an impossible date keeps the last valid one, the month typed before the day",
         "en_US",
         Reach::ClickPart0,
         "2/30/2025",
         {2026, 2, 12}},
        {"a year the field cannot show keeps the last valid date",
         "en_US",
         Reach::ClickPart1,
         "31/2",
         {2026, 12, 31}},
        {"a leap day typed before its year", "en_US", Reach::ClickPart0, "2/29/2024", {2024, 2, 29}},
        {"German, day clicked, a whole date typed", "de_DE", Reach::ClickPart0, "1.3.2024", {2024, 3, 1}},
        {"German, month clicked", "de_DE", Reach::ClickPart1, "7", {2026, 7, 12}},
        {"German, year clicked", "de_DE", Reach::ClickPart2, "1600", {1600, 12, 12}},
        {"German, Tab selects the day", "de_DE", Reach::Tab, "05.06.2023", {2023, 6, 5}},
        {"German, Shift+Tab selects the year", "de_DE", Reach::ShiftTab, "1999", {1999, 12, 12}},
        {"German, an impossible date keeps the last valid one, the day typed before the month",
         "de_DE",
         Reach::ClickPart0,
         "30.2.2025",
         {2026, 12, 30}},
    };
    // Each case gets a fresh window with a field before and after the picker, so Tab and Shift+Tab
    // both have somewhere to come from and go to.
    for (const Case& c : cases) {
        yvo::test::LocaleScope scope{QLocale(QString::fromLatin1(c.locale))};
        Host host;
        QLineEdit before(&host.window);
        DatePicker picker(&host.window);
        picker.move(0, 40);
        QLineEdit after(&host.window);
        after.move(0, 80);
        picker.setDate(QDate(2026, 12, 12));
        auto* edit = picker.findChild<QLineEdit*>();
        switch (c.reach) {
        case Reach::ClickPart0:
        case Reach::ClickPart1:
        case Reach::ClickPart2:
            // Focus starts on the field after the picker, so the click itself must bring focus
            // into the picker.
            host.show(after);
            QTest::mouseClick(edit, Qt::LeftButton, {},
                              partCentre(*edit, int(c.reach) - int(Reach::ClickPart0)));
            break;
        case Reach::Tab:
            host.show(before);
            QTest::keyClick(&before, Qt::Key_Tab);
            break;
        case Reach::ShiftTab:
            host.show(after);
            QTest::keyClick(&after, Qt::Key_Backtab, Qt::ShiftModifier);
            break;
        }
        // Typing into the wrong widget would make every later check meaningless, so the test stops
        // here.
        ASSERT_EQ(QApplication::focusWidget(), &picker) << c.why;
        // In the "2/30/2025" case, the month 2 gives 2026-02-12; 30 is no day in February, so that
        // date is kept and the year typed afterwards is not applied.
        QTest::keyClicks(QApplication::focusWidget(), QLatin1String(c.typed));
        EXPECT_EQ(QApplication::focusWidget(), &picker) << c.why;
        // Tab leaves the picker, after which both the value and the shown text are checked.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), &after) << c.why;
        EXPECT_EQ(picker.date().toString(Qt::ISODate), c.date.toString(Qt::ISODate)) << c.why;
        // The shown text must equal the program's own short date for the expected value, so text
        // and value agree.
        EXPECT_EQ(edit->text(), yvo::text::formatShortDate(c.date)) << c.why;
    }
}

TEST(DatePicker, ArrowsStepThePartSelectedAndADateSetMeanwhileIsKept) {
    Host host;
    DatePicker picker(&host.window);
    QLineEdit after(&host.window);
    after.move(0, 40);
    picker.setDate(QDate(2026, 12, 12));
    host.show(after);
    auto* edit = picker.findChild<QLineEdit*>();
    // Clicks the month of 12/12/2026 and types "3/". The separator moves on to the day, which Up
    // then steps from 12 to 13.
    QTest::mouseClick(edit, Qt::LeftButton, {}, partCentre(*edit, 0));
    QTest::keyClicks(&picker, QStringLiteral("3/"));
    QTest::keyClick(&picker, Qt::Key_Up); // the day, reached by the separator
    EXPECT_EQ(picker.date().toString(Qt::ISODate), QStringLiteral("2026-03-13"));

    // The "2" begins typing the year, then setDate replaces the date. Tab must not apply the
    // half-typed part over it, so both the value and the text show 2020-01-01.
    QTest::keyClicks(&picker, QStringLiteral("2"));
    picker.setDate(QDate(2020, 1, 1)); // as the calendar does, while a part is being typed
    QTest::keyClick(&picker, Qt::Key_Tab);
    EXPECT_EQ(picker.date().toString(Qt::ISODate), QStringLiteral("2020-01-01"));
    EXPECT_EQ(edit->text(), QStringLiteral("1/1/2020"));
}

TEST(CheckListBox, RowsKeepTheirOrderAndTicks) {
    CheckListBox list;
    list.addRow(QStringLiteral("Rent"));
    list.addRow(QStringLiteral("Consulting"));
    // A duplicate text is allowed and is added as a separate row at the end.
    list.addRow(QStringLiteral("Rent"));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("Rent"));
    EXPECT_EQ(list.item(1)->text(), QStringLiteral("Consulting"));
    EXPECT_FALSE(list.isChecked(0));
    list.setChecked(2, true);
    EXPECT_TRUE(list.isChecked(2));
    EXPECT_FALSE(list.isChecked(0));
    // An index past the last row, or a negative one, throws std::out_of_range.
    EXPECT_THROW(list.isChecked(3), std::out_of_range);
    EXPECT_THROW(list.setChecked(-1, true), std::out_of_range);
}

TEST(CheckListBox, SpaceTogglesTheFocusedRowAndAClickOnItsBoxToo) {
    Host host;
    CheckListBox list(&host.window);
    list.resize(200, 100);
    // The row height set here is checked through visualItemRect below.
    list.setItemHeight(13);
    for (const char* text : {"Consulting", "Rent", "Travel"})
        list.addRow(QLatin1String(text));
    host.show(list);
    list.setCurrentRow(1);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_FALSE(list.isChecked(0));
    EXPECT_TRUE(list.isChecked(1));
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_FALSE(list.isChecked(1));

    const QRect row2 = list.visualItemRect(list.item(2));
    EXPECT_EQ(row2.height(), 13);
    // (6, 6) from the row's top left lies on the check box and toggles it, while (60, 6) lies on
    // the text and leaves the tick as it was.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row2.topLeft() + QPoint(6, 6));
    EXPECT_TRUE(list.isChecked(2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row2.topLeft() + QPoint(60, 6)); // on the text
    EXPECT_TRUE(list.isChecked(2));
}

} // namespace
