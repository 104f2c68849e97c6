// Corvessa Report Generator: reads the billing file YVO.mdb beside the program and prints the
// Detailed, Summary and Open Invoices reports. No settings of its own, no command line but --help and
// --version.

#include "app/YVOreport.h"
#include "platform/cli/CommandLine.h"
#include "platform/preview/PreviewWindow.h"
#include "platform/ui/BusyWait.h"
#include "platform/ui/Fonts.h"

#include <QApplication>
#include <cstdio>

namespace {

constexpr std::string_view kHelp =
    "Usage: YVOreport [--help | --version]\n"
    "Corvessa Report Generator: the Detailed Report, the Summary Report and Open Invoices of the\n"
    "billing file YVO.mdb beside the program (a native SQLite file, or an Access file), each in a\n"
    "print preview to print or save as PDF. It only reads the billing file and has no settings.\n";

} // namespace

int main(int argc, char** argv) {
    if (yvo::cli::answeredHelpOrVersion(argc, argv, "YVOreport", kHelp))
        return 0;
    QApplication application(argc, argv); // takes Qt's own options (-platform, -style...) out of argv
    if (const std::string_view option = yvo::cli::unknownOption(argc, argv, {}); !option.empty()) {
        std::fprintf(stderr, "YVOreport: unknown option %.*s (see --help)\n", int(option.size()),
                     option.data());
        return 2;
    }
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvessa.ReportGenerator"));
    yvo::ui::installFontSubstitutes();
    yvo::preview::installPreviewWindow();
    const yvo::ui::BusyWait busyWait;
    YVOreport program;
    return program.run();
}
