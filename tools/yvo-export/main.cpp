// yvo-export (its command line: kProgram below)
// Runs one report over a billing file through the program's own report commands, without a window,
// with the report's preview sent to files: its pages to a PDF file and a saved report,
// its data to a CSV file, an XLSX workbook and an ODS spreadsheet (at least one of them), each to a
// file of its own. The PDF is titled and dated as
// the preview saves it, and with --pdfa is PDF/A-1b for archiving. Dates default to today, the type
// to both, and every listed category is ticked unless --only names the ones to tick. With --open,
// the pages of a saved report are written instead, without a database. Any error is one line on
// stderr and a non-zero exit; each file appears under its name only when complete.

#include "app/ReportCommands.h"
#include "app/ReportModules.h"
#include "data/YVODataModule.h"
#include "platform/cli/CommandLine.h"
#include "platform/db/Connection.h"
#include "platform/export/Csv.h"
#include "platform/export/Ods.h"
#include "platform/export/Table.h"
#include "platform/export/Xlsx.h"
#include "platform/io/OutputTarget.h"
#include "platform/io/Termination.h"
#include "platform/report/Layout.h"
#include "platform/report/PageRecords.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/PreviewHost.h"
#include "platform/report/Report.h"
#include "platform/report/SavedReport.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

const yvo::cli::Program kProgram{
    .name = "yvo-export",
    .summary = "write a report of a billing file to PDF, a saved report or a spreadsheet",
    .synopsis =
        {"--db FILE --report detailed|summary|open-invoices [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
         "[--type income|expense|both] [--only CODE,CODE,...] [--pdf OUT.pdf] [--pdfa] [--yvr OUT.yvr]\n"
         "[--csv OUT.csv] [--xlsx OUT.xlsx] [--ods OUT.ods]",
         "--db FILE --report transactions --client ID --only CODE [--from YYYY-MM-DD --to YYYY-MM-DD]\n"
         "[--pdf OUT.pdf] [--pdfa] [--yvr OUT.yvr] [--csv OUT.csv] [--xlsx OUT.xlsx] [--ods OUT.ods]",
         "--open FILE.yvr [--pdf OUT.pdf] [--pdfa] [--yvr OUT.yvr]"},
    .description =
        "Runs one report of Corvessa Report Generator over a billing file, as the program's report buttons\n"
        "do, and writes its pages to a PDF file or a saved report, and its data to a CSV file, an XLSX\n"
        "workbook or an ODS spreadsheet, instead of opening the print preview; at least one output is\n"
        "required, each to a file of its own. With --open, it writes the pages of a saved report instead,\n"
        "without a billing file.\n"
        "\n"
        "The billing file is only read; it may be the native SQLite file or the billing application's\n"
        "Access file (Jet 3, Jet 4 or ACE). Every category of the chosen product type is ticked, unless\n"
        "--only lists the product codes to tick. The transactions list shows one client's transactions in\n"
        "the categories --only names, between --from and --to or, without them, of every date. Dates and "
        "amounts in the report follow the locale, as in\n"
        "the program. Each file appears under its name only when it is complete, and none is ever written\n"
        "onto the billing file. Stopped by SIGTERM, SIGHUP or SIGINT, it leaves no temporary file behind.",
    .options = {{"--db", "FILE", "The billing file."},
                {"--report", "KIND",
                 "detailed (the Detailed Report), summary (the Summary Report), open-invoices\n"
                 "(Open Invoices) or transactions (Client Transactions, a client's transactions in a\n"
                 "category, with --client and --only)."},
                {"--client", "ID",
                 "The client of the transactions list, by its ClientID; several, separated by commas,\n"
                 "are listed together."},
                {"--from", "YYYY-MM-DD",
                 "The first payment date of the range; today when not given (the transactions list:\n"
                 "every date when neither --from nor --to is given)."},
                {"--to", "YYYY-MM-DD", "The last payment date of the range; today when not given."},
                {"--type", "TYPE",
                 "income, expense or both, the product type whose categories are listed; both when\n"
                 "not given."},
                {"--only", "CODE,CODE,...",
                 "Tick only the categories of these product codes; --only \"\" ticks none."},
                {"--pdf", "OUT.pdf",
                 "The PDF file to write, titled with the report's name, authored by the user and\n"
                 "dated."},
                {"--pdfa", "", "Write the PDF as PDF/A-1b, for archiving."},
                {"--yvr", "OUT.yvr",
                 "The saved report to write: the pages exactly as laid out, with the report's\n"
                 "name, date caption, the time it was made and the billing file, to open again in\n"
                 "the preview (Ctrl+O) or with --open."},
                {"--csv", "OUT.csv", "The report's detail rows as CSV (not with --open)."},
                {"--xlsx", "OUT.xlsx",
                 "The report's rows, subtotals and totals as an XLSX workbook (not with --open)."},
                {"--ods", "OUT.ods",
                 "The same as an OpenDocument spreadsheet, for LibreOffice (not with --open)."},
                {"--open", "FILE.yvr",
                 "A saved report to write as PDF or as a saved report again, in place of --db\n"
                 "and the report's options. A damaged or truncated file is reported as damaged,\n"
                 "a file of another kind as not a saved report."}},
    .exitStatus = "0 when every file was written; 2 for a bad argument; 1 for any other error (a missing or\n"
                  "unreadable billing file, a failing query, a damaged saved report, a file that cannot be\n"
                  "written). Each error prints one line on standard error.",
    .examples = {{"The Detailed Report of the first quarter of 2025:",
                  "yvo-export --db /opt/corvessa-report/YVO.mdb --report detailed \\\n"
                  "    --from 2025-01-01 --to 2025-03-31 --pdf q1.pdf"},
                 {"The same pages kept as a saved report, and later written as PDF without the billing file:",
                  "yvo-export --db /opt/corvessa-report/YVO.mdb --report detailed \\\n"
                  "    --from 2025-01-01 --to 2025-03-31 --yvr q1.yvr\n"
                  "yvo-export --open q1.yvr --pdf q1.pdf"}},
    .seeAlso = {"yvo-convert", "yvo-demo-db"},
};

[[noreturn]] void usage(const QString& message) {
    throw yvo::cli::UsageError(message.toStdString());
}

// The command line as the options below read it: by name without the dashes, values as text.
class Given {
public:
    explicit Given(yvo::cli::Arguments arguments) : m_arguments(std::move(arguments)) {}
    bool isSet(const QString& name) const { return m_arguments.isSet("--" + name.toStdString()); }
    QString value(const QString& name) const {
        return QString::fromLocal8Bit(m_arguments.value("--" + name.toStdString()).c_str());
    }

private:
    yvo::cli::Arguments m_arguments;
};

enum class ReportKind { Detailed, Summary, OpenInvoices, Transactions };

struct Options {
    QString database;
    ReportKind report = ReportKind::Detailed;
    QDate from = QDate::currentDate();
    QDate to = QDate::currentDate();
    QString type = QStringLiteral("both");
    std::optional<std::vector<qint32>> only;
    std::vector<qint32> clients;
    bool allDates = false; // the transactions list without --from and --to
    QString pdf;
    bool archive = false;
    QString yvr;
    QString csv;
    QString xlsx;
    QString ods;
    QString open; // a saved report to write instead of a run over a billing file
};

QDate parseDate(const Given& parser, const QString& name) {
    const QString text = parser.value(name);
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid() || text.size() != 10)
        usage(QStringLiteral("--%1 wants a date as YYYY-MM-DD, not \"%2\"").arg(name, text));
    return date;
}

// Integers separated by commas, as --only and --client take them.
std::vector<qint32> codeList(const Given& parser, const QString& name, const QString& what) {
    std::vector<qint32> codes;
    for (const QString& part : parser.value(name).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint32 code = part.trimmed().toInt(&ok);
        if (!ok)
            usage(QStringLiteral("--%1 wants %2 separated by commas, not \"%3\"").arg(name, what, part));
        codes.push_back(code);
    }
    return codes;
}

Options parseOptions(int argc, char** argv) {
    const Given parser(yvo::cli::parse(kProgram, argc, argv));

    Options options;
    options.pdf = parser.value("pdf");
    options.yvr = parser.value("yvr");
    options.csv = parser.value("csv");
    options.xlsx = parser.value("xlsx");
    options.ods = parser.value("ods");
    std::vector<std::pair<QString, QString>> outputs;
    for (const auto& [name, file] : {std::pair{"--pdf", options.pdf},
                                     {"--yvr", options.yvr},
                                     {"--csv", options.csv},
                                     {"--xlsx", options.xlsx},
                                     {"--ods", options.ods}})
        if (!file.isEmpty())
            outputs.emplace_back(QString::fromLatin1(name), file);
    try {
        yvo::io::checkSeparateFiles(outputs);
    } catch (const std::invalid_argument& error) {
        usage(QString::fromStdString(error.what()));
    }
    options.archive = parser.isSet("pdfa");
    if (options.archive && options.pdf.isEmpty())
        usage(QStringLiteral("--pdfa wants --pdf OUT.pdf"));
    if (parser.isSet("open")) {
        options.open = parser.value("open");
        if (options.open.isEmpty())
            usage(QStringLiteral("--open wants a saved report"));
        for (const char* name :
             {"db", "report", "client", "from", "to", "type", "only", "csv", "xlsx", "ods"})
            if (parser.isSet(QString::fromLatin1(name)))
                usage(QStringLiteral("--%1 cannot go with --open: a saved report holds pages, not a run")
                          .arg(QString::fromLatin1(name)));
        if (options.pdf.isEmpty() && options.yvr.isEmpty())
            usage(QStringLiteral("--open wants --pdf OUT.pdf or --yvr OUT.yvr"));
        return options;
    }
    if (!parser.isSet("db") || parser.value("db").isEmpty())
        usage(QStringLiteral("--db FILE is required"));
    options.database = parser.value("db");
    if (outputs.empty())
        usage(QStringLiteral(
            "--pdf OUT.pdf, --yvr OUT.yvr, --csv OUT.csv, --xlsx OUT.xlsx or --ods OUT.ods is required"));

    const QString report = parser.value("report");
    if (report == QLatin1String("detailed"))
        options.report = ReportKind::Detailed;
    else if (report == QLatin1String("summary"))
        options.report = ReportKind::Summary;
    else if (report == QLatin1String("open-invoices"))
        options.report = ReportKind::OpenInvoices;
    else if (report == QLatin1String("transactions"))
        options.report = ReportKind::Transactions;
    else
        usage(QStringLiteral("--report wants detailed, summary, open-invoices or transactions, not \"%1\"")
                  .arg(report));

    if (parser.isSet("from"))
        options.from = parseDate(parser, QStringLiteral("from"));
    if (parser.isSet("to"))
        options.to = parseDate(parser, QStringLiteral("to"));

    if (parser.isSet("type")) {
        options.type = parser.value("type");
        if (options.type != QLatin1String("income") && options.type != QLatin1String("expense") &&
            options.type != QLatin1String("both"))
            usage(QStringLiteral("--type wants income, expense or both, not \"%1\"").arg(options.type));
    }

    if (parser.isSet("only"))
        options.only = codeList(parser, QStringLiteral("only"), QStringLiteral("product codes"));

    const bool transactions = options.report == ReportKind::Transactions;
    if (parser.isSet("client") != transactions)
        usage(transactions ? QStringLiteral("--report transactions wants --client ID")
                           : QStringLiteral("--client goes only with --report transactions"));
    if (transactions) {
        options.clients = codeList(parser, QStringLiteral("client"), QStringLiteral("client IDs"));
        if (options.clients.empty())
            usage(QStringLiteral("--client wants a client ID"));
        if (!options.only || options.only->empty())
            usage(QStringLiteral("--report transactions wants --only CODE, the category"));
        if (parser.isSet("type"))
            usage(QStringLiteral("--type cannot go with --report transactions: --only names its category"));
        if (parser.isSet("from") != parser.isSet("to"))
            usage(QStringLiteral(
                "--report transactions wants both --from and --to, or neither for every date"));
        options.allDates = !parser.isSet("from");
    }
    return options;
}

// Sends a report to the files asked for: its pages to the PDF file, its rows to the spreadsheets, all
// from the rows the report command has just read.
class FileHost : public yvo::report::PreviewHost {
public:
    explicit FileHost(const Options& options) : m_options(options) {}

    // Files have no links to follow: the commands skip making them.
    bool followsRowLinks() const override { return false; }

    // Every target but the PDF is checked and opened before anything is written, so a refused one
    // leaves no file behind, the PDF included.
    void show(yvo::report::Report& report, const yvo::report::DataTable& data) override {
        std::optional<yvo::io::OutputTarget> yvr, csv, xlsx, ods;
        if (!m_options.yvr.isEmpty())
            yvr.emplace(m_options.yvr);
        if (!m_options.csv.isEmpty())
            csv.emplace(m_options.csv);
        if (!m_options.xlsx.isEmpty())
            xlsx.emplace(m_options.xlsx);
        if (!m_options.ods.isEmpty())
            ods.emplace(m_options.ods);
        if (yvr) {
            // The pages are laid out once, held as records, for both files.
            const QDateTime made = QDateTime::currentDateTime();
            yvo::report::PageStore pages;
            yvo::report::LayoutRun run(report);
            while (auto page = run.nextPage())
                pages.add(*page);
            if (!m_options.pdf.isEmpty())
                yvo::report::writePdf(pages, m_options.pdf,
                                      {report.documentName, yvo::io::userName(), m_options.archive});
            const yvo::report::SavedReportInfo info{
                report.documentName, report.caption,  made, QFileInfo(m_options.database).absoluteFilePath(),
                report.command,      report.fileStamp};
            yvo::io::writeInto(*yvr, m_options.yvr, [&](QIODevice& device) {
                yvo::report::writeSavedReport(device, info, pages);
            });
        } else if (!m_options.pdf.isEmpty()) {
            yvo::report::LayoutRun run(report);
            yvo::report::writePdf(run, m_options.pdf,
                                  {report.documentName, yvo::io::userName(), m_options.archive});
        }
        if (!csv && !xlsx && !ods)
            return;
        const yvo::exporting::Table table = data();
        if (csv)
            yvo::io::writeInto(*csv, m_options.csv,
                               [&](QIODevice& device) { yvo::exporting::writeCsv(table, device); });
        if (xlsx)
            yvo::io::writeInto(*xlsx, m_options.xlsx, [&](QIODevice& device) {
                yvo::exporting::writeXlsx({&table, 1}, device);
            });
        if (ods)
            yvo::io::writeInto(*ods, m_options.ods, [&](QIODevice& device) {
                yvo::exporting::writeOds({&table, 1}, device);
            });
    }

private:
    const Options& m_options;
};

// Writes the pages of a saved report; the saved report's target is opened before the PDF is written.
// The billing file the report came from is as safe from the outputs as in a run over it.
void writeOpened(const Options& options) {
    const yvo::report::SavedReport saved = yvo::report::readSavedReport(options.open);
    if (!saved.info.billingFile.isEmpty())
        yvo::io::protectBillingFile(saved.info.billingFile);
    std::optional<yvo::io::OutputTarget> yvr;
    if (!options.yvr.isEmpty())
        yvr.emplace(options.yvr);
    // Each page is read once: as the PDF is written, or else to check it before it is copied.
    yvo::report::withPagesOf(options.open, [&] {
        if (!options.pdf.isEmpty())
            yvo::report::writePdf(saved.pages, options.pdf,
                                  {saved.info.name, yvo::io::userName(), options.archive});
        else
            for (int index = 0; index < saved.pages.size(); ++index)
                saved.pages.page(index);
    });
    if (yvr)
        yvo::io::writeInto(*yvr, options.yvr, [&](QIODevice& device) {
            yvo::report::writeSavedReport(device, saved.info, saved.pages);
        });
}

// Runs the report command over the file with the dates, type and ticks of the command line, as the
// main window's handlers run it; the preview goes to the files.
void run(const Options& options) {
    if (!QFileInfo(options.database).isFile())
        throw std::runtime_error(QStringLiteral("%1: no such file").arg(options.database).toStdString());

    yvo::report::setPreviewHost(std::make_unique<FileHost>(options));
    const yvo::app::ReportModules modules(QFileInfo(options.database).absoluteFilePath());
    yvo::app::ReportCommands commands;
    if (options.report == ReportKind::OpenInvoices) {
        commands.openInvoices();
    } else if (options.report == ReportKind::Transactions) {
        yvo::app::TransactionsChoice choice{options.clients, *options.only, {}, {}};
        if (!options.allDates) {
            choice.start = options.from;
            choice.end = options.to;
        }
        commands.transactions(choice);
    } else {
        const yvo::app::ProductType type =
            options.type == QLatin1String("income")    ? yvo::app::ProductType::Income
            : options.type == QLatin1String("expense") ? yvo::app::ProductType::Expense
                                                       : yvo::app::ProductType::Both;
        yvo::app::ReportChoice choice{options.from, options.to, {}, {}};
        {
            const yvo::db::SnapshotScope snapshot(*dmYVO->ADOC);
            for (const yvo::app::Category& category : commands.categories(type)) {
                choice.productCodes.push_back(category.productCode);
                choice.ticked.push_back(!options.only ||
                                        std::find(options.only->begin(), options.only->end(),
                                                  category.productCode) != options.only->end());
            }
        }
        if (options.report == ReportKind::Detailed)
            commands.detailedReport(choice);
        else
            commands.summaryReport(choice);
    }
    yvo::report::setPreviewHost(nullptr);
}

} // namespace

int main(int argc, char** argv) {
    if (yvo::cli::answeredHelpOrVersion(kProgram, argc, argv))
        return 0;
    // Fonts need the GUI part of Qt, never a display: its off-screen platform serves.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    yvo::io::removeTemporariesOnTermination();
    try {
        const Options options = parseOptions(argc, argv);
        if (options.open.isEmpty())
            run(options);
        else
            writeOpened(options);
        return 0;
    } catch (const yvo::cli::UsageError& error) {
        return yvo::cli::usageFailure(kProgram, error);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "yvo-export: %s\n", error.what());
        return 1;
    }
}
