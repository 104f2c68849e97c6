/*
 * Writes and reads dates and times in the current QLocale's short date and long time patterns.
 * Each pattern is split into pieces, so that two-digit year fields can be widened to four digits
 * and time zone fields dropped. A short date is parsed by walking the same pieces with DateReader.
 * DateTimeWriter keeps formatted days per Julian day and writes times from its own pieces. It uses
 * those pieces only after its constructor has checked them against the locale's own output for
 * sixty sample times; otherwise it falls back to the locale text.
 */
#include "platform/text/Regional.h"

// Dates and times as the locale writes them: its patterns, widened to four-digit years, written
// printable and read back.

#include "platform/text/PrintedText.h"

#include <QDateTime>
#include <QLocale>
#include <QVarLengthArray>
#include <vector>

namespace yvo::text {

namespace {

// ---- Date and time format patterns -------------------------------------------------------------

// One piece of a QLocale date or time pattern: a run of one repeated letter (a field such as "yy" or
// "MMMM", or a letter Qt prints as it is), a quoted literal kept with its quotes, or one other
// character.
struct PatternPiece {
    enum Kind { Letters, Quoted, Other };
    Kind kind;
    QString text;

    // True for a Letters piece of that letter whose run length lies in [minLength, maxLength];
    // "yy" passes isField(u'y', 2, 2) but not isField(u'y', 4, 4).
    bool isField(QChar letter, int minLength = 1, int maxLength = 4) const {
        return kind == Letters && text.at(0) == letter && text.size() >= minLength &&
               text.size() <= maxLength;
    }
    // Other pieces hold exactly one character, so testing the first one tests the whole piece.
    bool isSpace() const { return kind == Other && text.at(0).isSpace(); }
};

// Every character of the pattern lands in exactly one piece, in order, so
// joinPattern(splitPattern(p)) gives p back; "dd.MM.yy" splits into "dd", ".", "MM", ".", "yy". An
// unterminated quoted literal runs to the end of the pattern.
std::vector<PatternPiece> splitPattern(const QString& pattern) {
    std::vector<PatternPiece> pieces;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        qsizetype end = i + 1;
        PatternPiece::Kind kind = PatternPiece::Other;
        if (c == u'\'') {
            // A quoted literal runs to the next lone quote; a doubled quote inside stands for one.
            kind = PatternPiece::Quoted;
            while (end < pattern.size()) {
                if (pattern.at(end) == u'\'') {
                    // A quote right after the opening one closes the literal, so "''" becomes a
                    // piece of its own, which quotedText() reads as one quote.
                    if (end + 1 < pattern.size() && pattern.at(end + 1) == u'\'' && end != i + 1) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        } else if (c.isLetter()) {
            kind = PatternPiece::Letters;
            while (end < pattern.size() && pattern.at(end) == c)
                ++end;
        }
        pieces.push_back({kind, pattern.mid(i, end - i)});
        i = end;
    }
    return pieces;
}

QString joinPattern(const std::vector<PatternPiece>& pieces) {
    QString pattern;
    for (const PatternPiece& piece : pieces)
        pattern += piece.text;
    return pattern;
}

// The text a quoted literal stands for: without its quotes, a doubled quote read as one ("''" alone is
// a single quote).
QString quotedText(const QString& quoted) {
    if (quoted == QLatin1String("''"))
        return QStringLiteral("'");
    QString inner = quoted.mid(1);
    // The check tolerates a literal that reached the end of the pattern without its closing quote.
    if (inner.endsWith(u'\''))
        inner.chop(1);
    return inner.replace(QLatin1String("''"), QLatin1String("'"));
}

// The locale's short date format without its direction marks: dates are printed left to right.
QString localeShortDateFormat() {
    // The default locale is read anew on each call, so a change of the default locale takes effect
    // on the next format or parse.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    format.removeIf([](QChar c) { return isDirectionControl(c.unicode()); });
    return format;
}

// ---- Reading a short date ----------------------------------------------------------------------

class DateReader {
public:
    explicit DateReader(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }

    bool literal(QStringView expected) {
        // Exact, case-sensitive match at the current position; the position moves only on success.
        if (!m_text.mid(m_pos).startsWith(expected))
            return false;
        m_pos += expected.size();
        return true;
    }

    // Between minDigits and maxDigits decimal digits (of any script); -1 when there are too few.
    int number(int minDigits, int maxDigits) {
        int value = 0;
        int count = 0;
        // The position advances over every digit read even when too few are found and -1 is
        // returned; the caller fails at once, and the two-digit year branch reads from a copy.
        // Reading stops at maxDigits, so number(1, 2) on "2024" consumes "20".
        while (count < maxDigits && m_pos < m_text.size() && m_text.at(m_pos).isDigit()) {
            value = value * 10 + m_text.at(m_pos).digitValue();
            ++m_pos;
            ++count;
        }
        return count >= minDigits ? value : -1;
    }

    // The number (1-based) of the longest of names that the text continues with, ignoring letter case;
    // 0 when none matches.
    int name(const QStringList& names) {
        int best = 0;
        qsizetype bestLength = 0;
        for (int i = 0; i < names.size(); ++i) {
            const QString& candidate = names.at(i);
            // Empty names are skipped so that none matches without consuming text. A longer match
            // wins over a shorter name that is its prefix, and on equal lengths the earlier name
            // is kept.
            if (!candidate.isEmpty() && candidate.size() > bestLength &&
                m_text.mid(m_pos).startsWith(candidate, Qt::CaseInsensitive)) {
                best = i + 1;
                bestLength = candidate.size();
            }
        }
        m_pos += bestLength;
        return best;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// Index 0 is January, so the 1-based result of DateReader::name() is the month number itself.
QStringList monthNames(QLocale::FormatType type) {
    const QLocale locale;
    QStringList names;
    for (int month = 1; month <= 12; ++month)
        names << locale.monthName(month, type);
    return names;
}

// QLocale numbers days 1 (Monday) to 7 (Sunday), as QDate::dayOfWeek() does, so parseShortDate()
// can compare the two directly.
QStringList dayNames(QLocale::FormatType type) {
    const QLocale locale;
    QStringList names;
    for (int day = 1; day <= 7; ++day)
        names << locale.dayName(day, type);
    return names;
}

// Two-digit years: 50..99 are 1950..1999, 00..49 are 2000..2049.
int widenTwoDigitYear(int year) {
    // For example, 49 gives 2049 and 50 gives 1950.
    return year < 50 ? 2000 + year : 1900 + year;
}

} // namespace

QString shortDateFormat() {
    // Only an exact "yy" run is widened; "dd/MM/yy" becomes "dd/MM/yyyy", while "y" and "yyyy"
    // stay as they are.
    std::vector<PatternPiece> pieces = splitPattern(localeShortDateFormat());
    for (PatternPiece& piece : pieces)
        if (piece.isField(u'y', 2, 2))
            piece.text = QStringLiteral("yyyy");
    return joinPattern(pieces);
}

QString formatShortDate(QDate date) {
    if (!date.isValid())
        return {};
    return printable(QLocale().toString(date, shortDateFormat()));
}

std::optional<QDate> parseShortDate(QStringView text) {
    QString plain = text.trimmed().toString();
    // Direction marks are removed from the text as well as from the pattern, so the two are
    // compared without them.
    plain.removeIf([](QChar c) { return isDirectionControl(c.unicode()); });
    DateReader reader(plain);
    int year = -1;
    int month = -1;
    int day = -1;
    int weekday = 0;
    // Each piece consumes its part of the text in pattern order. Any piece that is not a handled
    // field, including other letter runs, must appear in the text literally.
    for (const PatternPiece& piece : splitPattern(localeShortDateFormat())) {
        bool ok = true;
        if (piece.isField(u'd', 1, 2)) {
            day = reader.number(1, 2);
            ok = day >= 0;
        } else if (piece.isField(u'd', 3, 4)) {
            weekday =
                reader.name(dayNames(piece.text.size() == 3 ? QLocale::ShortFormat : QLocale::LongFormat));
            ok = weekday > 0;
        } else if (piece.isField(u'M', 1, 2)) {
            month = reader.number(1, 2);
            ok = month >= 0;
        } else if (piece.isField(u'M', 3, 4)) {
            month =
                reader.name(monthNames(piece.text.size() == 3 ? QLocale::ShortFormat : QLocale::LongFormat));
            ok = month > 0;
        } else if (piece.isField(u'y', 2, 2)) {
            // The widened four-digit form, or the locale's own two digits.
            DateReader fourDigits = reader;
            year = fourDigits.number(4, 4);
            if (year >= 0) {
                reader = fourDigits;
            } else {
                year = reader.number(2, 2);
                if (year >= 0)
                    year = widenTwoDigitYear(year);
            }
            ok = year >= 0;
        } else if (piece.isField(u'y', 4, 4)) {
            year = reader.number(4, 4);
            ok = year >= 0;
        } else if (piece.kind == PatternPiece::Quoted) {
            ok = reader.literal(quotedText(piece.text));
        } else {
            ok = reader.literal(piece.text);
        }
        if (!ok)
            return std::nullopt;
    }
    // Text left after the last piece rejects the date, as does a pattern that never supplied a
    // day, month or year. A numeric month or day of 0 gets through this check and is rejected by
    // QDate validity below.
    if (!reader.atEnd() || year < 0 || month < 0 || day < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    // The weekday is checked only when the pattern named one; a date whose named weekday disagrees
    // with its calendar day is rejected.
    if (!date.isValid() || (weekday != 0 && date.dayOfWeek() != weekday))
        return std::nullopt;
    return date;
}

QString longTimeFormat() {
    std::vector<PatternPiece> pieces;
    // Every 't' (time zone) field is dropped. For "H:mm:ss (t)" the "(" is erased when ")"
    // arrives, and the trailing blank is trimmed below, giving "H:mm:ss".
    for (PatternPiece& piece : splitPattern(QLocale().timeFormat(QLocale::LongFormat))) {
        if (piece.isField(u't'))
            continue;
        // A bracket pair left empty by the time zone goes too: "H:mm:ss (t)".
        if (piece.kind == PatternPiece::Other && piece.text == QLatin1String(")")) {
            auto open = pieces.rbegin();
            while (open != pieces.rend() && open->isSpace())
                ++open;
            if (open != pieces.rend() && open->kind == PatternPiece::Other &&
                open->text == QLatin1String("(")) {
                // std::prev(open.base()) is the forward iterator to the "(" that open points at;
                // the bracket and the blanks after it are erased.
                pieces.erase(std::prev(open.base()), pieces.end());
                continue;
            }
        }
        // Runs of blanks shrink to their first one.
        if (piece.isSpace() && !pieces.empty() && pieces.back().isSpace())
            continue;
        pieces.push_back(std::move(piece));
    }
    while (!pieces.empty() && pieces.back().isSpace())
        pieces.pop_back();
    while (!pieces.empty() && pieces.front().isSpace())
        pieces.erase(pieces.begin());
    return joinPattern(pieces);
}

QString formatDateTime(const QDateTime& value) {
    if (!value.isValid())
        return {};
    QString text = formatShortDate(value.date());
    // A time of exactly 00:00:00.000 prints nothing, so midnight values show as the date alone.
    if (value.time() != QTime(0, 0))
        text += u' ' + printable(QLocale().toString(value.time(), longTimeFormat()));
    return text;
}

DateTimeWriter::DateTimeWriter() : m_dateFormat(shortDateFormat()), m_timeFormat(longTimeFormat()) {
    if (!readTimePattern())
        return;
    // Every hour, minute and second once, each with another millisecond: the pieces write a field
    // by its own value alone, so they write every time as the locale does when they write these.
    m_writesTime = true;
    for (int i = 0; i < 60 && m_writesTime; ++i) {
        // i % 24 covers all hours, so both halves of a twelve-hour clock are seen. Minute i covers
        // 0..59, and i * 7 % 60 also covers 0..59 because 7 and 60 share no factor. For example, i
        // = 13 gives 13:13:31.481.
        const QTime time(i % 24, i, i * 7 % 60, i * 37 % 1000);
        QString written;
        appendTime(written, time);
        // appendTime() starts with a space, hence the space before the locale text. The first
        // mismatch stops the loop with m_writesTime false.
        m_writesTime = written == u' ' + localeTimeText(time);
    }
}

bool DateTimeWriter::readTimePattern() {
    const std::vector<PatternPiece> pattern = splitPattern(m_timeFormat);
    bool twelveHours = false;
    // An a/A marker anywhere makes every 'h' field a twelve-hour field; 'H' stays on 24 hours
    // either way.
    for (const PatternPiece& piece : pattern)
        if (piece.kind == PatternPiece::Letters && (piece.text.at(0) == u'a' || piece.text.at(0) == u'A'))
            twelveHours = true;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const PatternPiece& piece = pattern[i];
        TimePiece written;
        if (piece.kind == PatternPiece::Quoted) {
            written.text = quotedText(piece.text);
        } else if (piece.kind == PatternPiece::Other) {
            written.text = piece.text;
        } else if (piece.text == u"a" || piece.text == u"A") {
            // "AP" (upper case), "ap" (lower case), or the letter alone.
            const bool upper = piece.text == u"A";
            // "A" and "P" are separate pieces because splitPattern() groups only repeats of one
            // letter. A pair of mixed case such as "Ap" makes the pattern unwritable.
            if (i + 1 < pattern.size() && (pattern[i + 1].text == u"p" || pattern[i + 1].text == u"P")) {
                if (pattern[i + 1].text != (upper ? u"P" : u"p"))
                    return false;
                ++i;
            }
            written.kind = TimePiece::AmPm;
            // The am text is held in text and the pm text in pmText, cased to match the marker
            // letter.
            written.text = upper ? m_locale.amText().toUpper() : m_locale.amText().toLower();
            written.pmText = upper ? m_locale.pmText().toUpper() : m_locale.pmText().toLower();
        } else if (piece.text.size() <= 2 && (piece.text.at(0) == u'h' || piece.text.at(0) == u'H' ||
                                              piece.text.at(0) == u'm' || piece.text.at(0) == u's')) {
            const QChar letter = piece.text.at(0);
            written.kind = letter == u'm'   ? TimePiece::Minute
                           : letter == u's' ? TimePiece::Second
                           : letter == u'H' || !twelveHours ? TimePiece::Hour24
                                                            : TimePiece::Hour12;
            // One letter writes the number unpadded, as in "9"; two letters pad it, as in "09".
            written.digits = int(piece.text.size());
        } else {
            // Any other field, such as milliseconds, a three-letter hour or a lone 'p', makes
            // readTimePattern() fail, so the constructor never sets m_writesTime.
            return false;
        }
        m_pieces.push_back(std::move(written));
    }
    return true;
}

void DateTimeWriter::appendTime(QString& out, QTime time) const {
    QVarLengthArray<char16_t, 64> text;
    // The leading space separates the time from the date already in out. Digits are always ASCII,
    // so only text and am/pm pieces can clear plain.
    text.append(u' ');
    bool plain = true; // only ASCII, which printable() leaves as it is
    for (const TimePiece& piece : m_pieces) {
        int number = 0;
        switch (piece.kind) {
        case TimePiece::Text:
        case TimePiece::AmPm: {
            const QString& written = piece.kind == TimePiece::AmPm && time.hour() >= 12 ? piece.pmText : piece.text;
            for (const QChar c : written)
                plain = plain && c.unicode() < 0x80;
            text.append(reinterpret_cast<const char16_t*>(written.constData()), written.size());
            continue;
        }
        case TimePiece::Hour12:
            // 0 and 12 both give 12, and 13 gives 1.
            number = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
            break;
        case TimePiece::Hour24:
            number = time.hour();
            break;
        case TimePiece::Minute:
            number = time.minute();
            break;
        case TimePiece::Second:
            number = time.second();
            break;
        }
        // Values never exceed 59, so two digits suffice: minute 5 with digits 2 writes "05", and
        // hour 13 with digits 1 writes "13".
        if (number >= 10 || piece.digits == 2)
            text.append(char16_t(u'0' + number / 10));
        text.append(char16_t(u'0' + number % 10));
    }
    // When any character is not ASCII, printable() is given the text without its leading space,
    // and the space is added back in front of the result.
    if (plain)
        out += QStringView(text.constData(), text.size());
    else
        out += u' ' + printable(QStringView(text.constData(), text.size()).mid(1).toString());
}

QString DateTimeWriter::localeTimeText(QTime time) const {
    return printable(m_locale.toString(time, m_timeFormat));
}

void DateTimeWriter::appendTo(QString& out, qint64 julianDay, int msecsOfDay) {
    constexpr qsizetype kMaxKeptDays = 4096;
    auto day = m_days.constFind(julianDay);
    if (day == m_days.cend()) {
        // The whole cache is emptied once it holds 4096 days, which keeps memory bounded at the
        // cost of reformatting dates that recur afterwards.
        if (m_days.size() >= kMaxKeptDays)
            m_days.clear();
        day = m_days.insert(julianDay, printable(m_locale.toString(QDate::fromJulianDay(julianDay), m_dateFormat)));
    }
    out += *day;
    // A zero msecsOfDay writes the date alone, as formatDateTime() does for midnight.
    if (msecsOfDay == 0)
        return;
    const QTime time = QTime::fromMSecsSinceStartOfDay(msecsOfDay);
    // The fast path is used only when the constructor's check passed for every sample time;
    // otherwise each time is formatted by the locale.
    if (m_writesTime)
        appendTime(out, time);
    else
        out += u' ' + localeTimeText(time);
}

} // namespace yvo::text
