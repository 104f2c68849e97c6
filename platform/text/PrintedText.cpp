#include "platform/text/PrintedText.h"

#include <QList>
#include <string>

namespace yvo::text {

bool isDirectionControl(char32_t c) {
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool isRightToLeftLetter(char32_t c) {
    const QChar::Direction direction = QChar::direction(c);
    return direction == QChar::DirR || direction == QChar::DirAL;
}

namespace {

// Letters, digits and numbers' separators end a right-to-left word; blanks end it as well unless it
// goes on after them.
bool endsRightToLeftWord(char32_t c) {
    const QChar::Direction direction = QChar::direction(c);
    return direction == QChar::DirL || direction == QChar::DirEN || direction == QChar::DirAN;
}

} // namespace

QString printable(const QString& localeText) {
    std::u32string text;
    for (char32_t c : localeText.toUcs4()) {
        if (isDirectionControl(c))
            continue;
        if (QChar::category(c) == QChar::Number_DecimalDigit)
            c = U'0' + char32_t(QChar::digitValue(c));
        text += c;
    }
    std::u32string printed;
    for (std::size_t i = 0; i < text.size();) {
        if (!isRightToLeftLetter(text[i])) {
            printed += text[i++];
            continue;
        }
        // The word runs to its last right-to-left letter before a letter or digit that is not
        // right-to-left, and keeps the punctuation that follows it up to a blank ("ج.م.").
        std::size_t end = i + 1;
        for (std::size_t j = end; j < text.size() && !endsRightToLeftWord(text[j]); ++j)
            if (isRightToLeftLetter(text[j]))
                end = j + 1;
        while (end < text.size() && !endsRightToLeftWord(text[end]) && !QChar::isSpace(text[end]))
            ++end;
        printed += U'\u2067'; // right-to-left isolate
        printed.append(text, i, end - i);
        printed += U'\u2069'; // pop directional isolate
        i = end;
    }
    return QString::fromUcs4(printed.data(), qsizetype(printed.size()));
}

} // namespace yvo::text
