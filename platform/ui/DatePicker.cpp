#include "platform/ui/DatePicker.h"

#include "platform/text/Regional.h"
#include "platform/ui/Colours.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <utility>
#include <vector>

namespace yvo::ui {

namespace {

// The runs of digits of a date's text, as (start, length): one per part of the date, in the order shown.
std::vector<std::pair<int, int>> digitRuns(const QString& text) {
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < text.size();) {
        if (!text.at(i).isDigit()) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < text.size() && text.at(i).isDigit())
            ++i;
        runs.emplace_back(start, i - start);
    }
    return runs;
}

// The number of letters of each date part of a display format ("M/d/yyyy" gives 1, 1, 4); quoted
// literals are skipped.
std::vector<int> partWidths(const QString& format) {
    std::vector<int> widths;
    bool quoted = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            ++i;
            continue;
        }
        int end = i + 1;
        if (!quoted && (c == u'd' || c == u'M' || c == u'y')) {
            while (end < format.size() && format.at(end) == c)
                ++end;
            widths.push_back(end - i);
        }
        i = end;
    }
    return widths;
}

// A digit key without modifiers other than Shift or the keypad: its value, or -1.
int typedDigit(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.size() != 1 || (event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return -1;
    const int value = text.front().digitValue();
    return value >= 0 && value <= 9 ? value : -1;
}

} // namespace

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    setDisplayFormat(text::shortDateFormat());
    // Every date the field can show: years 100 to 9999.
    setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    setFocusPolicy(Qt::StrongFocus);
    calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    lineEdit()->installEventFilter(this);
    // A date set otherwise, from the calendar or by the program, ends the typing.
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!m_taking) {
            m_typing = false;
            m_digits.clear();
            m_justMoved = false;
        }
    });
}

void DatePicker::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        calendarWidget()->setFont(font());
    QDateEdit::changeEvent(event);
}

bool DatePicker::focusNextPrevChild(bool next) {
    // Tab leaves the picker, past QDateTimeEdit's own handler, which would step through the date's
    // sections instead.
    return QWidget::focusNextPrevChild(next); // NOLINT(bugprone-parent-virtual-call)
}

void DatePicker::focusInEvent(QFocusEvent* event) {
    QDateEdit::focusInEvent(event);
    if (!numericParts())
        return;
    if (event->reason() == Qt::TabFocusReason)
        selectPart(0);
    else if (event->reason() == Qt::BacktabFocusReason)
        selectPart(partCount() - 1);
}

void DatePicker::focusOutEvent(QFocusEvent* event) {
    finishTyping();
    m_part = -1;
    QDateEdit::focusOutEvent(event);
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && numericParts() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText()) {
        // The line edit has put its cursor where the click was: the part there, or the one after a
        // separator clicked, is selected.
        finishTyping();
        const int at = lineEdit()->cursorPosition();
        const auto runs = digitRuns(lineEdit()->text());
        int part = 0;
        while (part + 1 < int(runs.size()) && runs[part].first + runs[part].second < at)
            ++part;
        selectPart(part);
    }
    return QDateEdit::eventFilter(watched, event);
}

void DatePicker::keyPressEvent(QKeyEvent* event) {
    if (!numericParts()) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    if (const int digit = typedDigit(*event); digit >= 0) {
        event->accept();
        typeDigit(digit);
        return;
    }
    const QString text = event->text();
    const bool separator = text.size() == 1 && text.front().isPrint() && !text.front().isLetterOrNumber() &&
                           displayFormat().contains(text) &&
                           !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (!separator) {
        finishTyping();
        m_part = -1;
        QDateEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    if (m_part < 0)
        m_part = currentSectionIndex();
    if (m_justMoved)
        m_justMoved = false;
    else if (m_part + 1 < partCount())
        movePart();
}

bool DatePicker::takes(QDate date) const {
    return date.isValid() && date >= minimumDate() && date <= maximumDate();
}

bool DatePicker::numericParts() const {
    return int(digitRuns(textFromDateTime(dateTime())).size()) == sectionCount();
}

int DatePicker::partCount() const {
    return sectionCount();
}

int& DatePicker::typedPart(int part) {
    switch (sectionAt(part)) {
    case DaySection:
        return m_typed.day;
    case MonthSection:
        return m_typed.month;
    default:
        return m_typed.year;
    }
}

void DatePicker::selectPart(int part) {
    m_part = part;
    m_digits.clear();
    m_justMoved = false;
    if (!m_typing) {
        setSelectedSection(sectionAt(part));
        return;
    }
    // The typed text may be no date, which the field's own selection would not find its parts in.
    const auto runs = digitRuns(lineEdit()->text());
    if (part >= 0 && part < int(runs.size())) {
        const QSignalBlocker block(lineEdit());
        lineEdit()->setSelection(runs[part].first, runs[part].second);
    }
}

void DatePicker::typeDigit(int digit) {
    if (!m_typing) {
        const QDate shown = date();
        m_typed = {shown.year(), shown.month(), shown.day()};
        m_typing = true;
    }
    if (m_part < 0)
        m_part = currentSectionIndex();
    const Section section = sectionAt(m_part);
    const int largest = section == DaySection ? 31 : section == MonthSection ? 12 : 9999;
    const int width = section == YearSection ? 4 : 2;
    QString digits = m_digits + QChar(u'0' + digit);
    // A digit that no value of the part can follow starts the part afresh.
    if (digits.toInt() > largest)
        digits = QString(QChar(u'0' + digit));
    const int value = digits.toInt();
    typedPart(m_part) = value;
    m_digits = digits;
    m_justMoved = false;
    showTyped();
    if (digits.size() >= width || value * 10 > largest) {
        const bool last = m_part + 1 >= partCount();
        movePart();
        m_justMoved = !last;
    }
}

void DatePicker::movePart() {
    const int part = m_part;
    if (m_typing && takes(m_typed.date()) && m_typed.date() != date()) {
        take(m_typed.date());
        showTyped();
    }
    selectPart(part + 1 < partCount() ? part + 1 : part);
}

void DatePicker::showTyped() {
    QString shown;
    const QDate typed = m_typed.date();
    if (takes(typed)) {
        shown = locale().toString(typed, displayFormat());
    } else {
        // An impossible date is written over the picker's own text, part by part.
        shown = locale().toString(date(), displayFormat());
        const auto runs = digitRuns(shown);
        const std::vector<int> widths = partWidths(displayFormat());
        QLocale numbers = locale();
        numbers.setNumberOptions(QLocale::OmitGroupSeparator);
        for (int part = int(runs.size()) - 1; part >= 0; --part) {
            QString number = numbers.toString(typedPart(part));
            const int width = part < int(widths.size()) ? widths[part] : 1;
            while (number.size() < width * numbers.zeroDigit().size())
                number.prepend(numbers.zeroDigit());
            shown.replace(runs[part].first, runs[part].second, number);
        }
    }
    setShownText(shown);
    const QSignalBlocker block(lineEdit());
    const auto runs = digitRuns(shown);
    if (m_part >= 0 && m_part < int(runs.size()))
        lineEdit()->setSelection(runs[m_part].first, runs[m_part].second);
}

void DatePicker::finishTyping() {
    if (!m_typing)
        return;
    m_typing = false;
    m_digits.clear();
    m_justMoved = false;
    if (takes(m_typed.date()))
        take(m_typed.date());
    setShownText(textFromDateTime(dateTime()));
    if (m_part >= 0)
        selectPart(m_part);
}

void DatePicker::take(QDate typed) {
    m_taking = true;
    setDate(typed);
    m_taking = false;
}

void DatePicker::setShownText(const QString& text) {
    // Neither the field's validator, which would turn an impossible date into a real one, nor the
    // field's own reading of its text sees this text.
    const QSignalBlocker block(lineEdit());
    const QValidator* validator = lineEdit()->validator();
    lineEdit()->setValidator(nullptr);
    lineEdit()->setText(text);
    lineEdit()->setValidator(validator);
}

void DatePicker::setFieldColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    pal.setColor(QPalette::Text, colours::clWindowText); // readable on the field whatever the theme
    setPalette(pal);
}

void DatePicker::setCalendarColors(const CalendarColors& colors) {
    QCalendarWidget* calendar = calendarWidget();
    QPalette pal = calendar->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Window, colors.background);
        pal.setColor(group, QPalette::Base, colors.monthBackground);
        pal.setColor(group, QPalette::AlternateBase, colors.monthBackground); // behind the weekday names
        pal.setColor(group, QPalette::Text, colors.dayText);
        pal.setColor(group, QPalette::Highlight, colors.titleBackground);
        pal.setColor(group, QPalette::HighlightedText, colors.titleText);
    }
    pal.setColor(QPalette::Disabled, QPalette::Text, colors.trailingText);
    calendar->setPalette(pal);

    // Every day of the week in the day colour: no red weekends.
    QTextCharFormat day;
    day.setForeground(colors.dayText);
    for (int weekday = Qt::Monday; weekday <= Qt::Sunday; ++weekday)
        calendar->setWeekdayTextFormat(Qt::DayOfWeek(weekday), day);
    QTextCharFormat header;
    header.setForeground(colors.titleBackground);
    header.setBackground(colors.monthBackground);
    calendar->setHeaderTextFormat(header);
}

} // namespace yvo::ui
