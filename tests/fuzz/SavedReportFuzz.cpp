// libFuzzer over the saved report reader: the input is read as a .yvr file with every page decoded.
// A damaged, truncated or foreign file must end in one std::runtime_error, never a crash, a leak, a
// hang or a runaway allocation; a file that reads writes back to one that reads the same.
#include "platform/report/SavedReport.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

using yvo::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const yvo::report::SavedReport saved =
            yvo::report::parseSavedReport(bytes, QStringLiteral("fuzz.yvr"));
        for (int i = 0; i < saved.pages.size(); ++i)
            saved.pages.page(i).texts();
        QBuffer again;
        again.open(QIODevice::WriteOnly);
        yvo::report::writeSavedReport(again, saved.info, saved.pages);
        const yvo::report::SavedReport back =
            yvo::report::parseSavedReport(again.data(), QStringLiteral("again.yvr"));
        check(back.pages.size() == saved.pages.size());
        check(back.info.name == saved.info.name && back.info.billingFile == saved.info.billingFile);
    } catch (const std::runtime_error&) {
        // A damaged or foreign file is expected to be refused.
    }
    return 0;
}
