#pragma once
// The file types the preview's Save writes, in one table: PDF, PDF/A for archiving, a saved report,
// and the report's data as an XLSX workbook, an ODS spreadsheet or a CSV file where the report
// offers it. Each has its dialog filter and suffix and its writer; a name typed with the suffix of
// an offered type is saved as that type. The window only asks for the name and type and reports
// errors.

#include "platform/report/PreviewHost.h"
#include "platform/report/SavedReport.h"

#include <QString>
#include <vector>

namespace yvo::report {
class PageStore;
}

namespace yvo::preview {

enum class SaveFormat { Pdf, PdfArchive, SavedReport, Xlsx, Ods, Csv };

// What a saved file is written from: the pages shown, the document's saved-report information and
// name, and the report's rows where it offers them (empty otherwise).
struct SaveSource {
    const report::PageStore& pages;
    report::SavedReportInfo info;
    QString documentName;
    report::DataTable data;
};

// The types Save offers, in the dialog's order: the data's only for a report that offers its rows.
std::vector<SaveFormat> offeredFormats(bool data);
// The dialog's name filter of the type, "PDF files (*.pdf)", and the suffix it adds, "pdf".
QString formatFilter(SaveFormat format);
QString formatSuffix(SaveFormat format);
// The type a name chosen in the dialog is saved as: that of its suffix where the suffix is an offered
// type's ("q1.yvr" saved as PDF would be a file that Open then refuses), else the chosen type (a
// ".pdf" name chosen as PDF/A stays PDF/A).
SaveFormat formatOfName(const QString& fileName, SaveFormat chosen, bool data);
// Writes the file of the type, adding its suffix when the name has none. Throws std::runtime_error
// naming the file when it cannot be written.
void saveAs(SaveFormat format, const QString& fileName, const SaveSource& source);

} // namespace yvo::preview
