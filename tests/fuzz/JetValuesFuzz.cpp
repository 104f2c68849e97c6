// libFuzzer over the decoding of stored Jet values. The first byte chooses the decoder, the second is
// a Decimal's scale as a table definition stores it (one byte); the rest is the stored value.
#include "platform/db/jet/JetValues.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QByteArrayView>
#include <cmath>
#include <cstddef>
#include <cstdint>

using yvo::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const QByteArrayView value(data + 2, qsizetype(size - 2));
    switch (data[0] % 3) {
    case 0: {
        // Text never grows: at most one character for each stored byte (and one per two bytes of UCS-2).
        const QString text = yvo::db::jet::decodeJet4Text(value);
        check(text.size() <= value.size());
        break;
    }
    case 1:
        if (value.size() >= 17) {
            // At most 2^128 over a power of ten: always a finite number, negative only with the sign bit.
            const double decimal = yvo::db::jet::decimalValue(value, data[1]);
            check(std::isfinite(decimal));
            check(!(decimal < 0) || (std::uint8_t(value[0]) & 0x80));
        }
        break;
    default:
        if (value.size() >= 16)
            check(yvo::db::jet::replicationIdText(value).size() == 38);
        break;
    }
    return 0;
}
