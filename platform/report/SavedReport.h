#pragma once
// A saved report: the program's own file ("*.yvr") of a report's laid-out pages exactly as they were
// shown, with the report's name, its date caption, when it was made and the billing file it came
// from, that file's stamp and the command that made it. It opens again without a database, for
// viewing, printing and saving as PDF, and, where that billing file is at hand, for making again.
//
// The file: an 8-byte magic "\x89YVR\r\n\x1a\n", then, big-endian (QDataStream, Qt 6.0 format):
//   u16 format version, QString name, QString date caption, i64 made (ms since 1970 UTC),
//   QString billing file,
//   from version 2: the command (QString name, QDate start, QDate end, u32 count C, C x i32 product
//   code) and the billing file's stamp (QString file, QString side file, and for each of the two:
//   bool exists, i64 device, i64 inode, i64 size, i64 modified ns),
//   the style table (PageRecords.h), u32 page count N,
//   an index of N entries (u64 offset from the file's start, u32 size), then the N page records.
// The index lets one page be read without the others.

#include "platform/io/FileStamp.h"
#include "platform/report/PageRecords.h"
#include "platform/report/ReportCommand.h"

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
    ReportCommand command;   // what made it; null in a file of the first version
    io::FileStamp fileStamp; // the billing file as its rows were read; null when unknown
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
