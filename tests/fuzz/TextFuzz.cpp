// libFuzzer over regional text: short dates read and written back, display masks and money, and
// serial dates. The first byte chooses the locale (its low four bits) and what the rest is: with its
// high bit set, a double (8 bytes), else a date text in UTF-8.
#include "platform/text/Regional.h"
#include "platform/text/SerialDate.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QLocale>
#include <cstddef>
#include <cstdint>
#include <cstring>

using yvo::fuzz::check;

namespace {

// Locales with other field orders, separators, digits and names.
const char* const kLocales[] = {"en_US", "de_DE", "fr_FR", "hu_HU", "ja_JP", "ar_EG", "fa_IR", "ko_KR",
                                "lt_LT", "bg_BG", "he_IL", "hi_IN", "zh_CN", "pt_BR", "sv_SE", "en_ZA"};

void shortDates(QStringView text) {
    if (const auto date = yvo::text::parseShortDate(text)) {
        check(date->isValid());
        check(yvo::text::parseShortDate(yvo::text::formatShortDate(*date)) == date);
    }
}

void numbers(double value) {
    for (const char16_t* mask : {u"#,", u"0.00", u"#,0.00"})
        yvo::text::formatMask(value, QStringView(mask));
    yvo::text::formatMoney(value);
    // The date and time a serial date stands for give that same date and time back, and its date
    // reads back from its text.
    const QDateTime dateTime = yvo::text::fromSerialDate(value);
    if (dateTime.isValid()) {
        check(yvo::text::fromSerialDate(yvo::text::toSerialDate(dateTime)) == dateTime);
        check(yvo::text::parseShortDate(yvo::text::formatShortDate(dateTime.date())) == dateTime.date());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    static_assert(std::size(kLocales) == 16);
    QLocale::setDefault(QLocale(QString::fromLatin1(kLocales[data[0] & 0x0f])));
    const auto* rest = reinterpret_cast<const char*>(data + 1);
    if (data[0] & 0x80) {
        if (size < 9)
            return 0;
        double value;
        std::memcpy(&value, rest, sizeof value);
        numbers(value);
    } else {
        shortDates(QString::fromUtf8(rest, qsizetype(size - 1)));
    }
    return 0;
}
