// Corvessa Report Generator: reads the billing file YVO.mdb beside the program and prints the
// Detailed, Summary and Open Invoices reports. No settings of its own; its command line takes
// --help, --version and saved reports to open.

#include "app/YVOreport.h"
#include "platform/cli/CommandLine.h"
#include "platform/preview/PreviewWindow.h"
#include "platform/ui/BusyWait.h"
#include "platform/ui/Fonts.h"

#include <QApplication>
#include <QTimer>

namespace {

const yvo::cli::Program kProgram{
    .name = "YVOreport",
    .summary = "Corvessa Report Generator",
    .synopsis = {"[FILE.yvr...]"},
    .description =
        "Corvessa Report Generator: the Detailed Report, the Summary Report and Open Invoices of the\n"
        "billing file YVO.mdb beside the program (a native SQLite file, or an Access file), each in a\n"
        "print preview to print or save as PDF. It only reads the billing file and has no settings.\n"
        "\n"
        "Saved reports (.yvr) named on the command line open in preview windows of their own.",
    .maxArguments = -1,
    .exitStatus = "0 when the main window was closed; 2 for a bad argument.",
};

} // namespace

int main(int argc, char** argv) {
    if (yvo::cli::answeredHelpOrVersion(kProgram, argc, argv))
        return 0;
    QApplication application(argc, argv); // takes Qt's own options (-platform, -style...) out of argv
    yvo::cli::Arguments arguments;
    try {
        arguments = yvo::cli::parse(kProgram, argc, argv);
    } catch (const yvo::cli::UsageError& error) {
        return yvo::cli::usageFailure(kProgram, error);
    }
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvessa.ReportGenerator"));
    yvo::ui::installFontSubstitutes();
    yvo::preview::installPreviewWindow();
    const yvo::ui::BusyWait busyWait;
    YVOreport program;
    // The saved reports given open once the main window is up, in front of it.
    QStringList reportFiles;
    for (const std::string& file : arguments.arguments())
        reportFiles.append(QString::fromLocal8Bit(file.c_str()));
    QTimer::singleShot(0, &application, [reportFiles] { yvo::preview::openReportFiles(reportFiles); });
    return program.run();
}
