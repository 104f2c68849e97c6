// libFuzzer over the connection string: any text is read without harm, and a value written with
// quoteValue() reads back unchanged in the place the program writes it, between other settings.
#include "platform/db/Connection.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using yvo::db::Connection;
using yvo::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    Connection::settingValue(text, QStringLiteral("Data Source"));
    const QString written = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                            Connection::quoteValue(text) + QStringLiteral(";Persist Security Info=False");
    check(Connection::settingValue(written, QStringLiteral("data source")) == text);
    return 0;
}
