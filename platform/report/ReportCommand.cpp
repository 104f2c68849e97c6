#include "platform/report/ReportCommand.h"

#include <utility>

namespace yvo::report {

namespace {
CommandRunner& installedRunner() {
    static CommandRunner runner;
    return runner;
}
} // namespace

CommandRunner setCommandRunner(CommandRunner runner) {
    return std::exchange(installedRunner(), std::move(runner));
}

bool canRunAgain(const QString& billingFile, const ReportCommand& command) {
    const CommandRunner& runner = installedRunner();
    return !command.isNull() && runner.canRun && runner.run && runner.canRun(billingFile, command);
}

void runAgain(const ReportCommand& command) {
    // A copy: the run may install another runner or end the caller's window.
    const CommandRunner runner = installedRunner();
    if (runner.run && !command.isNull())
        runner.run(command);
}

} // namespace yvo::report
