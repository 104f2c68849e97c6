// libFuzzer over the whole way a saved report goes in the program: opened as a .yvr file, every page
// painted offscreen as the preview paints it, then written as PDF. A damaged, truncated or foreign
// file must end in one std::runtime_error, never a crash, a hang or memory
// beyond the run's limit (-rss_limit_mb=512); a file that opens must paint and write.
#include "platform/report/Painter.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/SavedReport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir* folder = nullptr;

} // namespace

// fontconfig, under Qt's font database, keeps caches it fills as fonts are first matched for the
// life of the process; the application here lives as long as the run, so they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv); // lives for the whole run
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const yvo::report::SavedReport saved =
            yvo::report::parseSavedReport(bytes, QStringLiteral("fuzz.yvr"));
        yvo::report::withPagesOf(QStringLiteral("fuzz.yvr"), [&] {
            for (int i = 0; i < saved.pages.size(); ++i) {
                // Every item is drawn, on an image no larger than a thumbnail (the preview draws
                // what it shows, never a whole page at full size).
                const yvo::report::Page page = saved.pages.page(i);
                const double dotsPerMm =
                    std::min(2.0, 600 / std::max(page.paper.width(), page.paper.height()));
                QImage image((page.paper * dotsPerMm).toSize(), QImage::Format_RGB32);
                QPainter painter(&image);
                yvo::report::paintPage(painter, page, dotsPerMm);
            }
            yvo::report::writePdf(saved.pages, folder->filePath(QStringLiteral("fuzz.pdf")),
                                  {saved.info.name, QString(), false});
        });
    } catch (const std::runtime_error&) {
        // A damaged or foreign file is expected to be refused.
    }
    return 0;
}
