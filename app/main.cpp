// Corvessa Report Generator: reads the billing file YVO.mdb beside the program and prints the
// Detailed, Summary and Open Invoices reports. No settings of its own; its command line takes
// --help, --version and saved reports to open.

#include "app/YVOreport.h"
#include "platform/cli/CommandLine.h"
#include "platform/preview/PreviewWindow.h"
#include "platform/preview/ReportFiles.h"
#include "platform/ui/BusyWait.h"
#include "platform/ui/Fonts.h"

#include <QApplication>
#include <QTimer>

namespace {

constexpr std::string_view kHelp =
    "Usage: YVOreport [--help | --version] [FILE.yvr...]\n"
    "Corvessa Report Generator: the Detailed Report, the Summary Report and Open Invoices of the\n"
    "billing file YVO.mdb beside the program (a native SQLite file, or an Access file), each in a\n"
    "print preview to print or save as PDF. It only reads the billing file and has no settings.\n"
    "Saved reports (.yvr) named on the command line open in preview windows of their own.\n";

} // namespace

int main(int argc, char** argv) {
    if (yvo::cli::answeredHelpOrVersion(argc, argv, "YVOreport", kHelp))
        return 0;
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvessa.ReportGenerator"));
    yvo::ui::installFontSubstitutes();
    yvo::preview::installPreviewWindow();
    const yvo::ui::BusyWait busyWait;
    YVOreport program;
    // The saved reports given open once the main window is up, in front of it.
    const QStringList reportFiles = QApplication::arguments().mid(1);
    QTimer::singleShot(0, &application, [reportFiles] { yvo::preview::openReportFiles(reportFiles); });
    return program.run();
}
