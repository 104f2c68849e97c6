#pragma once
// A date field with a drop-down calendar, in the locale's short date format with a four-digit year.
// The field edits typed text itself, part by part as a native date picker does: a click on the month,
// day or year selects that part, typed digits replace it, and a separator or a complete part moves to
// the next part. Enter in it is passed on to the window, which does nothing with it.

#include <QColor>
#include <QDateEdit>

namespace yvo::ui {

class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    struct CalendarColors {
        QColor background;      // around the month
        QColor dayText;         // the day numbers of the month shown
        QColor titleBackground; // the title bar with month and year; also marks the chosen day
        QColor titleText;
        QColor monthBackground; // behind the days
        QColor trailingText;    // days of the neighbouring months
    };

    explicit DatePicker(QWidget* parent = nullptr);

    // The colour of the field behind the date text.
    void setFieldColor(const QColor& color);
    void setCalendarColors(const CalendarColors& colors);

protected:
    // The calendar drops down in a window of its own, which inherits nothing: it follows the
    // picker's font here.
    void changeEvent(QEvent* event) override;
    // Tab and Shift+Tab leave the picker for the next control rather than walk its day, month and
    // year; the arrow keys move between those.
    bool focusNextPrevChild(bool next) override;
    // Tab into the picker selects its first part, Shift+Tab its last.
    void focusInEvent(QFocusEvent* event) override;
    // Leaving the picker takes the date typed when it is a real one, and shows the picker's date again
    // when it is not.
    void focusOutEvent(QFocusEvent* event) override;
    // Digits replace the selected part; a separator moves on to the next part, unless that part has
    // just been reached because the previous one was complete. Typing never leaves the picker.
    void keyPressEvent(QKeyEvent* event) override;
    // A click in the text selects the part clicked.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The parts of the date being typed. A part is taken into the picker's date when it is complete
    // or left, and only when the three parts make a real date; an impossible date is shown as typed
    // until the picker is left, and the picker keeps its last valid date.
    struct Typed {
        int year = 0;
        int month = 0;
        int day = 0;
        QDate date() const { return {year, month, day}; }
    };

    // A real date within the picker's range.
    bool takes(QDate date) const;
    // Every part is written in digits: typing goes part by part. A format with a month name ("d MMM
    // yyyy") is typed as the field itself handles it.
    bool numericParts() const;
    int partCount() const;
    void selectPart(int part);
    // Ends typing: the typed date is taken when it is a real one, otherwise the picker's date is shown.
    void finishTyping();
    // Sets the picker's date to a typed one.
    void take(QDate typed);
    void typeDigit(int digit);
    void movePart();
    // Shows the typed parts, each as wide as the format asks, selecting the current part.
    void showTyped();
    void setShownText(const QString& text);
    // The value of a part of the typed date, and its setter.
    int& typedPart(int part);

    bool m_typing = false;    // digits have been typed since the picker showed its date
    Typed m_typed;            // the date as typed; valid only while m_typing
    int m_part = -1;          // the selected part, in the order shown; -1 when none is
    QString m_digits;         // the digits typed into the selected part
    bool m_justMoved = false; // the part was reached because the previous one was complete
    bool m_taking = false;    // the picker's date is being set to the typed one
};

} // namespace yvo::ui
