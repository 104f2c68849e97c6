/*
 * Finds the :NAME parameters in an SQL text with a single left-to-right scan that jumps over
 * quoted or bracketed text and "--" comments. Each name is recorded once, in the order it first
 * appears.
 */
#include "platform/db/Parameter.h"

#include <algorithm>

namespace yvo::db {

namespace {

bool isNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

std::vector<QString> parameterNames(const QString& text) {
    std::vector<QString> found;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Everything up to the matching close is skipped, so "':x' :y" gives only "y". A quote
        // that is never closed ends the scan.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[') ||
            c == QLatin1Char('`')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const qsizetype end = text.indexOf(close, i + 1);
            // The index is left on the close, and the loop's ++i steps past it.
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            // The index is left on the newline, so text on the next line is scanned again.
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(text.at(i + 1))) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(text.at(end)))
                ++end;
            QString name = text.mid(i + 1, end - i - 1);
            // A name already found under any case is not added again, so ":Id" then ":ID" keeps
            // only "Id".
            if (std::none_of(found.begin(), found.end(), [&](const QString& known) {
                    return known.compare(name, Qt::CaseInsensitive) == 0;
                }))
                found.push_back(std::move(name));
            // The index is left on the name's last character, so ++i resumes just after it.
            i = end - 1;
        }
    }
    return found;
}

} // namespace yvo::db
