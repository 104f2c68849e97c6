#pragma once
// Where a report command sends its report: preview() hands it to the installed host. The program
// installs the preview window (platform/preview/PreviewWindow.h); yvo-export installs a host that
// writes files, so the very same report command writes them instead of opening a window. The report
// itself knows neither: a command hands over the report and, for a report that offers its data for
// export, how to read its rows as a spreadsheet takes them.

#include <functional>
#include <memory>

namespace yvo::exporting {
struct Table;
}

namespace yvo::report {

class Report;

// The report's rows as a spreadsheet takes them; empty for a report that offers none.
using DataTable = std::function<exporting::Table()>;

class PreviewHost {
public:
    virtual ~PreviewHost() = default;
    // Runs the report and delivers its pages; returns when the user is done with them.
    virtual void show(Report& report, const DataTable& data) = 0;
    // Whether the pages it delivers let the user follow a row's link (Report::links): a window
    // does, a host that writes files does not, and commands then spare themselves the links.
    virtual bool followsRowLinks() const { return true; }
};

// Handles waiting events; returns at once when the report is being generated; otherwise hands the
// report to the installed host, which runs it and returns when the user is done with its output.
void preview(Report& report, const DataTable& data = {});

// The installed host; throws std::logic_error when none is.
PreviewHost& previewHost();
// Installs host (null removes it) and returns the previous one.
std::unique_ptr<PreviewHost> setPreviewHost(std::unique_ptr<PreviewHost> host);

} // namespace yvo::report
