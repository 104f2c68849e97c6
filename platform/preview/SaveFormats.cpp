/*
 * Maps each save format to its dialog filter, suffix and writer, and decides from a typed name
 * which format is written. offeredFormats gives the dialog's list, and formatFilter and
 * formatSuffix label its entries. formatOfName reconciles the chosen entry with the name's suffix,
 * and saveAs adds the suffix and dispatches to a writer. The spreadsheet and CSV writers call
 * SaveSource::data for their table, so they are used only where it is set; without it saveAs falls
 * through to the PDF writer.
 */
#include "platform/preview/SaveFormats.h"

#include "platform/export/Csv.h"
#include "platform/export/Ods.h"
#include "platform/export/Table.h"
#include "platform/export/Xlsx.h"
#include "platform/io/OutputTarget.h"
#include "platform/preview/Output.h"
#include "platform/report/PdfWriter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

namespace yvo::preview {

namespace {

// The dialog's texts are the preview window's.
QString tr(const char* text) {
    // The preview window's context is used, so these strings are translated with that class's
    // entries.
    return QCoreApplication::translate("yvo::preview::PreviewWindow", text);
}

void savePdf(const QString& fileName, const SaveSource& source, bool archive) {
    report::writePdf(source.pages, fileName, report::PdfInfo{source.documentName, yvo::io::userName(), archive});
}

void saveReportFile(const QString& fileName, const SaveSource& source) {
    // A copy, so the caller's info keeps its own name while the file records the document's name.
    report::SavedReportInfo info = source.info;
    info.name = source.documentName;
    report::saveReportFile(fileName, info, source.pages);
}

void saveXlsx(const QString& fileName, const SaveSource& source) {
    // The table is built once and handed over as a span of a single sheet.
    const exporting::Table table = source.data();
    exporting::saveXlsx({&table, 1}, fileName);
}

void saveOds(const QString& fileName, const SaveSource& source) {
    const exporting::Table table = source.data();
    exporting::saveOds({&table, 1}, fileName);
}

void saveCsv(const QString& fileName, const SaveSource& source) {
    exporting::saveCsv(source.data(), fileName);
}

} // namespace

std::vector<SaveFormat> offeredFormats(bool data) {
    if (data)
        return {SaveFormat::Pdf, SaveFormat::PdfArchive, SaveFormat::SavedReport,
                SaveFormat::Xlsx, SaveFormat::Ods,        SaveFormat::Csv};
    return {SaveFormat::Pdf, SaveFormat::PdfArchive, SaveFormat::SavedReport};
}

QString formatFilter(SaveFormat format) {
    switch (format) {
    case SaveFormat::Pdf:
        return tr("PDF files (*.pdf)");
    case SaveFormat::PdfArchive:
        return tr("PDF/A (archive) (*.pdf)");
    case SaveFormat::SavedReport:
        return tr("Saved report (*.yvr)");
    case SaveFormat::Xlsx:
        return tr("Excel workbooks (*.xlsx)");
    case SaveFormat::Ods:
        return tr("OpenDocument spreadsheets (*.ods)");
    case SaveFormat::Csv:
        return tr("CSV files (*.csv)");
    }
    return {};
}

QString formatSuffix(SaveFormat format) {
    switch (format) {
    case SaveFormat::Pdf:
    case SaveFormat::PdfArchive:
        return QStringLiteral("pdf");
    case SaveFormat::SavedReport:
        return QStringLiteral("yvr");
    case SaveFormat::Xlsx:
        return QStringLiteral("xlsx");
    case SaveFormat::Ods:
        return QStringLiteral("ods");
    case SaveFormat::Csv:
        return QStringLiteral("csv");
    }
    return {};
}

// Example: with data, "q1.CSV" chosen as PDF becomes Csv; without data it stays PDF, because the
// spreadsheet suffixes count only when rows are offered. A ".pdf" name chosen as Xlsx becomes Pdf,
// because only a PdfArchive choice survives that suffix.
SaveFormat formatOfName(const QString& fileName, SaveFormat chosen, bool data) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"yvr")
        return SaveFormat::SavedReport;
    if (data && suffix == u"xlsx")
        return SaveFormat::Xlsx;
    if (data && suffix == u"ods")
        return SaveFormat::Ods;
    if (data && suffix == u"csv")
        return SaveFormat::Csv;
    if (suffix == u"pdf" && chosen != SaveFormat::PdfArchive)
        return SaveFormat::Pdf;
    return chosen;
}

void saveAs(SaveFormat format, const QString& fileName, const SaveSource& source) {
    // Xlsx, Ods and Csv are tested together with data, so asking for one of them without rows ends
    // in the last branch and writes a plain PDF.
    const bool data = bool(source.data);
    if (data && format == SaveFormat::Xlsx)
        saveXlsx(withSuffix(fileName, u".xlsx"), source);
    else if (data && format == SaveFormat::Ods)
        saveOds(withSuffix(fileName, u".ods"), source);
    else if (data && format == SaveFormat::Csv)
        saveCsv(withSuffix(fileName, u".csv"), source);
    else if (format == SaveFormat::SavedReport)
        saveReportFile(withSuffix(fileName, report::kSavedReportSuffix), source);
    else
        savePdf(withPdfSuffix(fileName), source, format == SaveFormat::PdfArchive);
}

} // namespace yvo::preview
