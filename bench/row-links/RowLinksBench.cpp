// What the links of the rows cost the page records: the three reports over a billing file, every
// category ticked and the whole date range, each page encoded as the preview and a saved report hold
// it, with its rows' places (Page::rowBands) and without them. Prints, per report, the rows, the
// pages, the records' bytes both ways and the difference per row, compressed (as held) and before
// compression.
//
//   bench-row-links FILE.mdb

#include "app/ReportPreparation.h"
#include "bench/support/BenchReports.h"
#include "bench/support/BenchSupport.h"
#include "platform/db/Query.h"
#include "platform/report/Layout.h"
#include "platform/report/PageRecords.h"
#include "platform/report/Report.h"
#include "platform/text/Regional.h"

#include <QGuiApplication>
#include <cstdio>

namespace {

struct Bytes {
    qint64 with = 0;
    qint64 without = 0;
    qint64 rawWith = 0;
    qint64 rawWithout = 0;
};

Bytes measure(yvo::report::Report& report, std::size_t& pages) {
    Bytes bytes;
    yvo::report::LayoutRun run(report);
    pages = 0;
    while (auto page = run.nextPage()) {
        ++pages;
        const QByteArray with = yvo::report::encodePage(*page);
        bytes.with += with.size();
        bytes.rawWith += qUncompress(with).size();
        page->rowBands.clear();
        const QByteArray without = yvo::report::encodePage(*page);
        bytes.without += without.size();
        bytes.rawWithout += qUncompress(without).size();
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-row-links FILE.mdb\n");
        return 2;
    }
    const yvo::bench::ProgramFolder folder(QString::fromLocal8Bit(argv[1]));
    yvo::bench::BoundReports reports;
    auto& [yvo, detail, summary, openForm, open] = reports;
    const std::vector<qint32> codes = yvo::bench::allCategoryCodes(yvo);

    std::printf("%-14s %9s %7s %14s %14s %11s %11s\n", "report", "rows", "pages", "bytes without",
                "bytes with", "per row", "raw per row");
    struct Target {
        const char* name;
        yvo::db::Query* query;
        yvo::report::Report* report;
        bool filtered;
    };
    for (const Target& target : {Target{"Detailed", yvo.QDetailReport, detail.QRClient, true},
                                 Target{"Summary", yvo.QSummary, summary.QRCat, true},
                                 Target{"Open Invoices", open.QOpenAccount, openForm.QRopenAccount, false}}) {
        yvo::db::Query& q = *target.query;
        if (target.filtered)
            yvo::bench::chooseEverything(q, codes);
        q.close();
        q.open();
        std::size_t pages = 0;
        const Bytes b = measure(*target.report, pages);
        const double rows = std::max(1, q.recordCount());
        std::printf("%-14s %9d %7zu %14lld %14lld %11.3f %11.3f\n", target.name, q.recordCount(), pages,
                    qlonglong(b.without), qlonglong(b.with), double(b.with - b.without) / rows,
                    double(b.rawWith - b.rawWithout) / rows);
    }
    return 0;
}
