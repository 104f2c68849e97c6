#pragma once
// The command that made a report's pages, with the user's choices, kept with the pages (and in a
// saved report) so that the same report can be made again on the billing file as it is now. The
// program installs the runner that carries a command out (the report commands live above this
// layer); a preview asks it to run the command again when the user wants fresh figures.

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

namespace yvo::report {

struct ReportCommand {
    QString name; // "detailed", "summary" or "open-invoices"; empty: none
    QDate start;  // the payment date range, both ends included, where it has one
    QDate end;
    std::vector<qint32> productCodes; // the ticked categories, in the list's order

    bool isNull() const { return name.isEmpty(); }
    friend bool operator==(const ReportCommand&, const ReportCommand&) = default;
};

// Carries out commands read from a report's pages: whether it can for pages made from billingFile,
// and the run itself, which hands its report to the preview host like any command.
struct CommandRunner {
    std::function<bool(const QString& billingFile, const ReportCommand&)> canRun;
    std::function<void(const ReportCommand&)> run;
};

// Installs runner (an empty one removes it) and returns the previous one.
CommandRunner setCommandRunner(CommandRunner runner);
// Whether the installed runner can make pages from billingFile again with command.
bool canRunAgain(const QString& billingFile, const ReportCommand& command);
// Runs command with the installed runner; does nothing when none is installed.
void runAgain(const ReportCommand& command);

} // namespace yvo::report
