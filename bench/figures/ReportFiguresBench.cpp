// The figures bench/run.sh prints, for one report's command over a billing file with every category
// ticked and the whole date range. One figure per call, so that a memory figure has a process of
// its own. Output: one "key value" line per measurement, times in milliseconds.
//
//   bench-report-figures FILE REPORT sql            the SQL texts the command runs, dates filled in
//   bench-report-figures FILE REPORT first-page N   the command's query opens, with the indexes it puts
//                                                   in its snapshot, and its first page
//   bench-report-figures FILE REPORT first-page-changed N [A B]
//                                                   the same, each time right after the file's time
//                                                   has changed, so that the file is read again; with A
//                                                   and B, right after the bytes of B, then of A, in
//                                                   turn, were written over FILE (A and B the same data
//                                                   but for one row: a one-row change)
//   bench-report-figures FILE REPORT layout N       every page laid out; the rows alone walked
//   bench-report-figures FILE REPORT pdf N [PAGES]  the first PAGES held pages written as PDF; as many
//                                                   blank pages written by the same PDF writer
//   bench-report-figures FILE REPORT memory         what the rows hold; the peak with every page held
//                                                   as the preview holds them; decoding them all;
//                                                   their saved report's size
//
// REPORT is detailed, summary or open-invoices.

#include "app/ReportPreparation.h"
#include "bench/support/BenchSupport.h"
#include "data/OpenAccountDataModule.h"
#include "data/YVODataModule.h"
#include "platform/db/Connection.h"
#include "platform/db/ProgramFile.h"
#include "platform/db/Query.h"
#include "platform/report/DataSet.h"
#include "platform/report/Layout.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/Report.h"
#include "platform/report/SavedReport.h"
#include "platform/text/Regional.h"
#include "platform/text/StringList.h"
#include "reports/RptDetailForm.h"
#include "reports/RptOpenAccount.h"
#include "reports/RptSummaryForm.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const QDate kFrom(1900, 1, 1);
const QDate kTo(2100, 12, 31);

// The program's modules and forms over FILE, as the main window has them after start-up.
class Program {
public:
    explicit Program(const QString& fileName) {
        QFile::link(QFileInfo(fileName).absoluteFilePath(), m_folder.filePath(QStringLiteral("YVO.mdb")));
        yvo::db::setProgramFilePath(m_folder.filePath(QStringLiteral("YVOreport")));
        yvo.DataModuleCreate();
        open.DataModuleCreate();
        detail.bindDataSet(yvo.QDetailReport);
        summary.bindDataSet(yvo.QSummary);
        openForm.bindDataSet(open.QOpenAccount);
        m_codes = yvo::bench::allCategoryCodes(yvo);
        for (yvo::db::Query* query : {yvo.QDetailReport, yvo.QSummary, yvo.QInExDetail})
            m_snapshots.emplace_back(query, yvo::text::StringList()).second.assign(query->sql());
    }

    // The queries the report's command opens, in its order.
    std::vector<yvo::db::Query*> commandQueries(const QString& report) {
        if (report == QLatin1String("detailed"))
            return {yvo.QDetailReport, yvo.QInExDetail};
        if (report == QLatin1String("summary"))
            return {yvo.QSummary, yvo.QInExDetail};
        return {open.QOpenAccount};
    }

    // The indexes the report's command runs its queries with (app/MainForm.cpp).
    static yvo::db::ReportIndexes commandIndexes(const QString& report) {
        if (report == QLatin1String("detailed"))
            return yvo::db::ReportIndexes::IfInFile;
        if (report == QLatin1String("summary"))
            return yvo::db::ReportIndexes::Built;
        return yvo::db::ReportIndexes::None;
    }

    yvo::report::Report& reportOf(const QString& report) {
        if (report == QLatin1String("detailed"))
            return *detail.QRClient;
        if (report == QLatin1String("summary"))
            return *summary.QRCat;
        return *openForm.QRopenAccount;
    }

    // Opens a query as its command does: its SQL restored, every category ticked, the whole range.
    void prepare(yvo::db::Query& query) {
        query.close();
        for (auto& [owner, snapshot] : m_snapshots)
            if (owner == &query) {
                query.sql().assign(snapshot);
                yvo::app::applyCategoryFilter(query.sql(), m_codes, std::vector<bool>(m_codes.size(), true));
                query.parameterByName(QStringLiteral("DATE1")).setValue(yvo::text::formatShortDate(kFrom));
                query.parameterByName(QStringLiteral("DATE2")).setValue(yvo::text::formatShortDate(kTo));
            }
        query.open();
    }

    // The SQL as SQLite receives it, the dates as the serial numbers they are bound as.
    static QString filledSql(const yvo::db::Query& query) {
        const QDate zero(1899, 12, 30);
        QString sql = query.sql().text();
        sql.replace(QStringLiteral(":DATE1"), QString::number(zero.daysTo(kFrom)));
        sql.replace(QStringLiteral(":DATE2"), QString::number(zero.daysTo(kTo)));
        return sql.trimmed();
    }

    TdmYVO yvo;
    TFrptDetail detail;
    TFRptSummary summary;
    TFRptOpenAccount openForm;
    TdmOpenAccount open;

private:
    QTemporaryDir m_folder;
    std::vector<qint32> m_codes;
    std::vector<std::pair<yvo::db::Query*, yvo::text::StringList>> m_snapshots;
};

void print(const char* key, double value) {
    std::printf("%s %.3f\n", key, value);
}

void writeBlankPages(int count, const QString& fileName) {
    yvo::report::Page blank;
    blank.paper = QSizeF(215.9, 279.4);
    yvo::report::writePdf(std::vector<yvo::report::Page>(std::size_t(count), blank), fileName);
}

int run(const QStringList& args) {
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: bench-report-figures FILE REPORT "
                             "sql|first-page|first-page-changed|layout|pdf|memory [N] [A B]\n");
        return 2;
    }
    const QString report = args.at(2);
    const QString figure = args.at(3);
    const int runs = args.size() > 4 ? args.at(4).toInt() : 1;
    const long baseline = yvo::bench::statusBytes("VmRSS");
    Program program(args.at(1));
    const long started = yvo::bench::statusBytes("VmRSS");
    yvo::report::Report& form = program.reportOf(report);

    if (figure == QLatin1String("sql")) {
        for (yvo::db::Query* query : program.commandQueries(report)) {
            program.prepare(*query);
            QString sql = Program::filledSql(*query);
            if (!sql.endsWith(QLatin1Char(';')))
                sql += QLatin1Char(';');
            std::printf("%s\n", qPrintable(sql));
        }
        return 0;
    }
    if (figure == QLatin1String("first-page") || figure == QLatin1String("first-page-changed")) {
        for (int i = 0; i < runs; ++i) {
            if (figure == QLatin1String("first-page-changed") && args.size() > 6) {
                // As if the billing program had just changed one row: the other state's bytes written
                // over the file, in place.
                QFile from(args.at(i % 2 == 0 ? 6 : 5));
                QFile file(args.at(1));
                bool written = from.open(QIODevice::ReadOnly) && file.open(QIODevice::ReadWrite) && file.resize(0);
                for (QByteArray chunk; written && !(chunk = from.read(1 << 20)).isEmpty();)
                    written = file.write(chunk) == chunk.size();
                if (!written || !file.flush()) {
                    std::fprintf(stderr, "bench-report-figures: cannot write %s over %s\n",
                                 qPrintable(from.fileName()), qPrintable(args.at(1)));
                    return 1;
                }
            } else if (figure == QLatin1String("first-page-changed")) {
                // As if the billing program had just written the file: a new time is enough for the
                // program to read it again.
                QFile file(args.at(1));
                if (!file.open(QIODevice::ReadWrite) ||
                    !file.setFileTime(QFileInfo(file).lastModified().addSecs(1),
                                      QFileDevice::FileModificationTime)) {
                    std::fprintf(stderr, "bench-report-figures: cannot change the time of %s\n",
                                 qPrintable(args.at(1)));
                    return 1;
                }
            }
            const auto start = Clock::now();
            {
                const yvo::db::SnapshotScope snapshot(program.commandQueries(report).front()->connection(),
                                                      Program::commandIndexes(report));
                for (yvo::db::Query* query : program.commandQueries(report))
                    program.prepare(*query);
            }
            yvo::report::LayoutRun layout(form);
            layout.nextPage();
            print("first_page_ms", msSince(start));
        }
        return 0;
    }

    for (yvo::db::Query* query : program.commandQueries(report))
        program.prepare(*query);
    yvo::report::DataSet& rows = *form.dataSet();
    print("rows", rows.recordCount());

    if (figure == QLatin1String("layout")) {
        for (int i = 0; i < runs; ++i) {
            auto start = Clock::now();
            int pages = 0;
            yvo::report::LayoutRun layout(form);
            while (layout.nextPage())
                ++pages;
            print("layout_ms", msSince(start));
            print("pages", pages);
            // The floor: every value of every row read, nothing placed.
            start = Clock::now();
            const int columns = program.commandQueries(report).front()->fieldCount();
            for (rows.first(); !rows.eof(); rows.next())
                for (int c = 0; c < columns; ++c)
                    rows.value(c);
            print("walk_ms", msSince(start));
        }
    } else if (figure == QLatin1String("pdf")) {
        const int limit = args.size() > 5 ? args.at(5).toInt() : 2000;
        std::vector<yvo::report::Page> pages;
        yvo::report::LayoutRun layout(form);
        while (int(pages.size()) < limit)
            if (auto page = layout.nextPage())
                pages.push_back(std::move(*page));
            else
                break;
        print("pages", double(pages.size()));
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("report.pdf"));
        for (int i = 0; i < runs; ++i) {
            auto start = Clock::now();
            yvo::report::writePdf(pages, pdf);
            print("pdf_ms", msSince(start));
            print("pdf_bytes", double(QFileInfo(pdf).size()));
            start = Clock::now();
            writeBlankPages(int(pages.size()), pdf);
            print("blank_ms", msSince(start));
        }
    } else if (figure == QLatin1String("memory")) {
        const long opened = yvo::bench::statusBytes("VmRSS");
        const long openedFiles = yvo::bench::statusBytes("RssFile");
        yvo::report::PageStore pages;
        yvo::report::LayoutRun layout(form);
        while (auto page = layout.nextPage())
            pages.add(*page);
        const long held = yvo::bench::statusBytes("VmRSS");
        print("pages", double(pages.size()));
        print("records_bytes", double(pages.bytes()));
        print("start_bytes", double(started - baseline));
        print("rows_bytes", double(opened - started));
        print("pages_bytes", double(held - opened));
        // Of that, pages of libraries and fonts the layout touched for the first time: a fixed cost.
        print("pages_file_bytes", double(yvo::bench::statusBytes("RssFile") - openedFiles));
        print("peak_bytes", double(yvo::bench::statusBytes("VmHWM") - started));
        // What a search over every page costs: each page decoded once.
        const auto start = Clock::now();
        for (int i = 0; i < pages.size(); ++i)
            pages.page(i);
        print("decode_ms", msSince(start));
        QTemporaryDir out;
        const QString saved = out.filePath(QStringLiteral("report.yvr"));
        yvo::report::saveReportFile(saved,
                                    {form.documentName, form.caption, QDateTime::currentDateTime(),
                                     args.at(1), form.command, form.fileStamp},
                                    pages);
        print("yvr_bytes", double(QFileInfo(saved).size()));
    } else {
        std::fprintf(stderr, "unknown figure %s\n", qPrintable(figure));
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return run(QCoreApplication::arguments());
}
