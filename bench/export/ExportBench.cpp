// Spreadsheet export speed: the three reports over a billing file, every category ticked and the whole
// date range: the query open, reading the rows into the report's data table, then writing the CSV file
// and the XLSX workbook (constant-memory mode), with rows per second and the process's peak memory.
//
//   bench-export FILE.mdb

#include "app/ReportPreparation.h"
#include "bench/support/BenchReports.h"
#include "bench/support/BenchSupport.h"
#include "data/OpenAccountDataModule.h"
#include "data/YVODataModule.h"
#include "platform/db/ProgramFile.h"
#include "platform/db/Query.h"
#include "platform/export/Csv.h"
#include "platform/export/Ods.h"
#include "platform/export/Table.h"
#include "platform/export/Xlsx.h"
#include "platform/text/Regional.h"
#include "reports/RptDetailForm.h"
#include "reports/RptOpenAccount.h"
#include "reports/RptSummaryForm.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

// Returns the milliseconds elapsed since start on the steady clock, as a fraction, so that short
// steps are not rounded to zero.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Each of the three reports goes through the same timed steps in turn, and each step's result
// feeds the next: the query opens, its rows become a table, then that one table is written as CSV,
// XLSX and ODS into the program folder.
void run(const QString& fileName) {
    const yvo::bench::ProgramFolder folder(fileName);
    yvo::bench::BoundReports reports;
    // The five members of the bound reports, named in the order they are declared.
    auto& [yvo, detail, summary, openForm, open] = reports;

    // Every category code, so that the filtered queries can be given every category ticked.
    const std::vector<qint32> codes = yvo::bench::allCategoryCodes(yvo);

    std::printf("Spreadsheet export over %s\n", qPrintable(fileName));
    std::printf("%-14s %10s %10s %10s %10s %10s %12s %10s %10s\n", "report", "rows", "open ms", "table ms",
                "csv ms", "xlsx ms", "xlsx rows/s", "ods ms", "peak MiB");
    // The filtered flag marks the queries that take the category and date choice; the
    // open-invoices query is opened as it stands.
    struct Target {
        const char* name;
        yvo::db::Query* query;
        std::function<yvo::exporting::Table()> table;
        bool filtered;
    };
    for (const Target& target :
         {Target{"Detailed", yvo.QDetailReport, [&] { return detail.exportTable(); }, true},
          Target{"Summary", yvo.QSummary, [&] { return summary.exportTable(); }, true},
          Target{"Open Invoices", open.QOpenAccount, [&] { return openForm.exportTable(); }, false}}) {
        yvo::db::Query& q = *target.query;
        if (target.filtered)
            yvo::bench::chooseEverything(q, codes);
        auto start = Clock::now();
        // Closed first, so that the measured time covers a full open with the SQL as it now
        // stands.
        q.close();
        q.open();
        const double openMs = msSince(start);
        start = Clock::now();
        const yvo::exporting::Table table = target.table();
        const double tableMs = msSince(start);
        start = Clock::now();
        yvo::exporting::saveCsv(table, folder.filePath(QStringLiteral("out.csv")));
        const double csvMs = msSince(start);
        start = Clock::now();
        // The XLSX and ODS writers take a range of tables; here the range holds this one table.
        yvo::exporting::saveXlsx({&table, 1}, folder.filePath(QStringLiteral("out.xlsx")));
        const double xlsxMs = msSince(start);
        start = Clock::now();
        yvo::exporting::saveOds({&table, 1}, folder.filePath(QStringLiteral("out.ods")));
        const double odsMs = msSince(start);
        // Rows per second uses the XLSX time in seconds: 50,000 rows in 2,500 ms gives 20,000. The
        // peak figure is the VmHWM byte count divided by 1,048,576.
        std::printf("%-14s %10zu %10.1f %10.1f %10.1f %10.1f %12.0f %10.1f %10ld\n", target.name,
                    table.rows.size(), openMs, tableMs, csvMs, xlsxMs,
                    double(table.rows.size()) / (xlsxMs / 1000), odsMs,
                    yvo::bench::statusBytes("VmHWM") / (1024 * 1024));
    }
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the bench run with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A fixed default locale keeps formatted dates and numbers the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Exactly one argument, the billing file, is accepted; anything else prints the usage and
    // exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench-export FILE.mdb\n");
        return 2;
    }
    run(QString::fromLocal8Bit(argv[1]));
    return 0;
}
