#pragma once
// A saved report: the program's own file ("*.yvr") of a report's laid-out pages exactly as they were
// shown, with the report's name, its date caption, when it was made and the billing file it came
// from. It opens again without a database, for viewing, printing and saving as PDF.
//
// The file: an 8-byte magic "\x89YVR\r\n\x1a\n", then, big-endian (QDataStream, Qt 6.0 format):
//   u16 format version, QString name, QString date caption, i64 made (ms since 1970 UTC),
//   QString billing file, the style table (PageRecords.h), u32 page count N,
//   an index of N entries (u64 offset from the file's start, u32 size), then the N page records.
// The index lets one page be read without the others.

#include "platform/report/PageRecords.h"

#include <QDateTime>
#include <QString>
#include <functional>

class QIODevice;

namespace yvo::report {

struct SavedReportInfo {
    QString name;        // what a saved copy of it is titled
    QString caption;     // the date caption; may be empty
    QDateTime made;      // when its pages were laid out
    QString billingFile; // the billing file its rows came from
};

struct SavedReport {
    SavedReportInfo info;
    PageStore pages;
};

// The suffix of a saved report's file name.
inline constexpr QStringView kSavedReportSuffix = u".yvr";

// Writes the file into device; throws std::runtime_error when the device fails.
void writeSavedReport(QIODevice& device, const SavedReportInfo& info, const PageStore& pages);
// Writes the file through io::OutputTarget: never onto the billing file, and whole or not at all.
// Throws std::runtime_error "Cannot write <file>: <reason>".
void saveReportFile(const QString& fileName, const SavedReportInfo& info, const PageStore& pages);

// Reads a saved report: its header, style table and index, checked, and its pages' records as they
// are, each checked when it is decoded, so that a page is inflated once when it is needed rather
// than once more on opening. Throws std::runtime_error with one message: "<file> is not a saved
// report" for a file of another kind, "<file> is damaged" for a truncated or broken one, "<file> was
// saved by a newer version of this program" for a later format.
SavedReport readSavedReport(const QString& fileName);
// The same for the file's bytes; fileName is for the messages.
SavedReport parseSavedReport(const QByteArray& bytes, const QString& fileName);
// Runs use, which decodes pages of the saved report read from fileName: a damaged page record it
// meets (RecordError) ends it with "<file> is damaged".
void withPagesOf(const QString& fileName, const std::function<void()>& use);

} // namespace yvo::report
