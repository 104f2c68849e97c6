#pragma once
// Text of the locale as this program prints it: every script's digits as 0-9, none of the locale's
// direction marks, and each right-to-left word in an isolate of its own (the bidi rules of
// Regional.h).

#include <QString>

namespace yvo::text {

// The marks locale data puts into numbers and dates so that they read right in right-to-left text
// (left-to-right, right-to-left and Arabic letter marks), and every embedding, override and isolate.
bool isDirectionControl(char32_t c);
// A letter of a right-to-left script (Hebrew, Arabic, ...).
bool isRightToLeftLetter(char32_t c);

// Text of the locale as this program prints it: every script's digits as 0-9, without the locale's
// direction marks, and each right-to-left word (a currency symbol, a month name, an AM/PM mark) in an
// isolate of its own. So the text, and a line built around it, read from left to right in the order
// they are written, whatever the locale.
QString printable(const QString& localeText);

} // namespace yvo::text
