/*
 * Holds the one installed preview host in a function-local static and routes preview() to it.
 */
#include "platform/report/PreviewHost.h"

#include "platform/report/Report.h"

#include <QCoreApplication>
#include <stdexcept>

namespace yvo::report {

namespace {
std::unique_ptr<PreviewHost>& installedHost() {
    static std::unique_ptr<PreviewHost> host;
    return host;
}
} // namespace

PreviewHost& previewHost() {
    if (!installedHost())
        throw std::logic_error("No preview host is installed");
    return *installedHost();
}

std::unique_ptr<PreviewHost> setPreviewHost(std::unique_ptr<PreviewHost> host) {
    // The caller owns the returned previous host.
    std::swap(installedHost(), host);
    return host;
}

void preview(Report& report, const DataTable& data) {
    // Waiting events are handled before the check, so a run they start counts as generating, and
    // preview() then returns without a second run.
    QCoreApplication::processEvents();
    if (report.isGenerating())
        return;
    previewHost().show(report, data);
}

} // namespace yvo::report
