/*
 * Builds an XLSX file and copies it into a device. writeXlsx makes a libxlsxwriter workbook in a
 * private temporary folder, sets its properties, has SheetWriter write one sheet per table, closes
 * the workbook and copies the file out. SheetWriter works from a SheetLayout of its table: it
 * makes every format first, then sets widths, frozen panes and the filter, then writes the cells
 * row by row. Every libxlsxwriter status goes through check, which throws. saveXlsx runs all this
 * inside an output target that is committed only when writing succeeds.
 */
#include "platform/export/Xlsx.h"

#include "platform/export/Sheet.h"
#include "platform/export/Table.h"
#include "platform/io/OutputTarget.h"
#include "platform/io/Termination.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <locale.h>
#include <memory>
#include <stdexcept>
#include <xlsxwriter.h>

namespace yvo::exporting {

namespace {

// On the normal path the pointer is released before closing, so the close's status is checked and
// the close runs only once.
struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};
// Closing writes the file; a workbook given up on is closed into the temporary folder and discarded.
using Workbook = std::unique_ptr<lxw_workbook, WorkbookCloser>;

// libxlsxwriter prints every number (values, dates, column widths) with the C library's printf, which
// follows LC_NUMERIC: under de_DE it would write "4747,5", a value no reader takes as 4747.5. While
// the workbook is written, this thread prints numbers as the C locale does; other threads are untouched.
class CNumbers {
public:
    // A copy of the global locale with its numeric category replaced by C's is made current for
    // this thread only, and the previous locale is kept so it can be restored.
    CNumbers() : m_locale(newlocale(LC_NUMERIC_MASK, "C", duplocale(LC_GLOBAL_LOCALE))) {
        if (!m_locale)
            throw std::runtime_error("cannot make the C locale's numbers");
        m_previous = uselocale(m_locale);
    }
    // Restores the thread's previous locale before freeing this one, because a locale must not be
    // freed while it is still in use.
    ~CNumbers() {
        uselocale(m_previous);
        freelocale(m_locale);
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t m_locale;
    locale_t m_previous = nullptr;
};

// Fails with libxlsxwriter's reason, or for a file it could not write the system's (errno, which
// it reports only on its own stderr): "No space left on device" rather than "Zip generic error".
void check(lxw_error error, const char* what) {
    if (error == LXW_NO_ERROR)
        return;
    // errno is read at once, before building the message can change it; it is used only for file
    // errors and only when nonzero.
    const int system = errno;
    const bool fromFile = error == LXW_ERROR_CREATING_XLSX_FILE || error == LXW_ERROR_CREATING_TMPFILE ||
                          error == LXW_ERROR_READING_TMPFILE || error == LXW_ERROR_ZIP_FILE_OPERATION ||
                          error == LXW_ERROR_ZIP_FILE_ADD || error == LXW_ERROR_ZIP_CLOSE;
    throw std::runtime_error(std::string(what) + ": " +
                             (fromFile && system != 0 ? std::strerror(system) : lxw_strerror(error)));
}

// Built-in format 14: a date shown in the reader's locale. A date with a time has no built-in format
// with seconds: it is shown as the CSV writes it, the same in every locale.
constexpr uint8_t kDateFormat = 14;
constexpr const char* kDateTimeFormat = "yyyy-mm-dd hh:mm:ss";

class SheetWriter {
public:
    SheetWriter(lxw_workbook* workbook, const Table& table) : m_workbook(workbook), m_layout(table) {}

    void write(const std::string& name) {
        m_sheet = workbook_add_worksheet(m_workbook, name.c_str());
        if (!m_sheet)
            throw std::runtime_error("cannot add the sheet " + name);
        // Formats are made before any cell is written, one entry per column, so cell() can index
        // m_formats by column.
        createFormats();
        const std::vector<double> widths = m_layout.widths();
        for (std::size_t column = 0; column < widths.size(); ++column)
            check(
                worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), widths[column], nullptr),
                "column width");
        worksheet_freeze_panes(m_sheet, SheetLayout::kFirstDetailRow, 0);
        // With no columns, columnCount() - 1 would wrap around, so no filter is set; otherwise the
        // filter spans the header and every detail row.
        if (m_layout.columnCount() > 0)
            check(worksheet_autofilter(m_sheet, SheetLayout::kHeaderRow, 0,
                                       lxw_row_t(m_layout.detailEnd() - 1),
                                       lxw_col_t(m_layout.columnCount() - 1)),
                  "autofilter");
        // In constant-memory mode a row is flushed once a later row is started, so rows must
        // arrive in ascending order.
        m_layout.forEachRow([&](std::size_t row, std::span<const SheetCell> cells) {
            for (std::size_t column = 0; column < cells.size(); ++column)
                cell(lxw_row_t(row), lxw_col_t(column), cells[column]);
        });
    }

private:
    void createFormats() {
        m_bold = workbook_add_format(m_workbook);
        format_set_bold(m_bold);
        m_titleFormat = workbook_add_format(m_workbook);
        format_set_bold(m_titleFormat);
        format_set_font_size(m_titleFormat, 14);
        // Only amount columns get formats; other columns keep null entries, which libxlsxwriter
        // takes as its default format.
        for (std::size_t column = 0; column < m_layout.columnCount(); ++column) {
            Formats formats;
            const Column* shownColumn = m_layout.column(column);
            if (shownColumn && shownColumn->kind == ColumnKind::Amount) {
                // The mask "#," gives "#,##0" for both the plain and the bold format; an unknown
                // mask throws here and the whole write fails.
                const QByteArray numberText = numberFormat(shownColumn->mask).toUtf8();
                formats.plain = workbook_add_format(m_workbook);
                format_set_num_format(formats.plain, numberText.constData());
                formats.bold = workbook_add_format(m_workbook);
                format_set_num_format(formats.bold, numberText.constData());
                format_set_bold(formats.bold);
            }
            m_formats.push_back(formats);
        }
        m_date = workbook_add_format(m_workbook);
        format_set_num_format_index(m_date, kDateFormat);
        m_dateTime = workbook_add_format(m_workbook);
        format_set_num_format(m_dateTime, kDateTimeFormat);
    }

    void cell(lxw_row_t row, lxw_col_t column, const SheetCell& cell) {
        // column must be below the layout's column count. The format is chosen before the switch;
        // it is null for a non-amount column, and only the amount, sum and total cases use it.
        lxw_format* const amount = cell.bold ? m_formats[column].bold : m_formats[column].plain;
        switch (cell.kind) {
        case SheetCell::Kind::Empty:
            return;
        case SheetCell::Kind::Title:
        case SheetCell::Kind::Text:
            check(worksheet_write_string(m_sheet, row, column, cell.text.toUtf8().constData(),
                                         cell.kind == SheetCell::Kind::Title ? m_titleFormat
                                         : cell.bold                         ? m_bold
                                                                             : nullptr),
                  "write text");
            return;
        case SheetCell::Kind::Amount:
            check(worksheet_write_number(m_sheet, row, column, cell.number, amount), "write number");
            return;
        case SheetCell::Kind::Date:
        case SheetCell::Kind::DateTime: {
            const QDate date = cell.dateTime.date();
            const QTime time = cell.dateTime.time();
            // Qt's fields go in as they are, but seconds become a whole number, so a time of
            // 08:30:15.250 is written as 08:30:15.
            lxw_datetime value{date.year(), date.month(),  date.day(),
                               time.hour(), time.minute(), double(time.second())};
            check(worksheet_write_datetime(m_sheet, row, column, &value,
                                           cell.kind == SheetCell::Kind::Date ? m_date : m_dateTime),
                  "write date");
            return;
        }
        case SheetCell::Kind::GroupSum:
        case SheetCell::Kind::Total: {
            // The layout gives the formula in Excel's dialect without its leading '='. cell.number
            // is stored as its cached result, so a reader that does not recalculate still shows
            // the report's figure.
            const QByteArray formula =
                (u'=' + m_layout.formula(cell, row, column, FormulaDialect::Excel)).toUtf8();
            check(worksheet_write_formula_num(m_sheet, row, column, formula.constData(), amount, cell.number),
                  "write total");
            return;
        }
        }
    }

    struct Formats {
        lxw_format* plain = nullptr;
        lxw_format* bold = nullptr;
    };

    lxw_workbook* m_workbook;
    SheetLayout m_layout;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;
    lxw_format* m_titleFormat = nullptr;
    lxw_format* m_date = nullptr;
    lxw_format* m_dateTime = nullptr;
    std::vector<Formats> m_formats; // per sheet column
};

} // namespace

// Only exact matches are accepted: any other spelling of a mask throws std::invalid_argument.
QString numberFormat(const QString& mask) {
    if (mask == u"#,")
        return QStringLiteral("#,##0");
    if (mask == u"0.00")
        return QStringLiteral("0.00");
    if (mask == u"#,0.00")
        return QStringLiteral("#,##0.00");
    throw std::invalid_argument("unknown display mask " + mask.toStdString());
}

// libxlsxwriter writes to a file name only: the workbook is made in a private temporary folder and
// copied into the device.
void writeXlsx(std::span<const Table> tables, QIODevice& device) {
    // The folder and everything in it, the workbook and libxlsxwriter's own temporary files, are
    // removed when folder is destroyed, even when an exception unwinds.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder");
    // Declared before the workbook, so it is still alive while options.tmpdir points into it.
    const QByteArray workPath = QFile::encodeName(folder.path());
    const QString bookPath = folder.filePath(QStringLiteral("book.xlsx"));
    // Both are declared after folder, so their registrations end before QTemporaryDir removes the
    // folder.
    const io::TemporaryPath folderOnSignal(folder.path());
    const io::TemporaryPath bookOnSignal(bookPath);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(workPath.constData());
    {
        // Declared before the workbook, so even when an exception unwinds, the deleter closes the
        // workbook while numbers still print as in the C locale.
        const CNumbers numbers;
        Workbook workbook(workbook_new_opt(QFile::encodeName(bookPath).constData(), &options));
        if (!workbook)
            throw std::runtime_error("cannot create the workbook");
        // The document's properties, as the PDF's: the first report's name and date caption, who made it
        // and when.
        const QByteArray title =
            tables.empty() ? QByteArray() : SheetLayout(tables[0]).documentTitle().toUtf8();
        const QByteArray author = io::userName().toUtf8();
        lxw_doc_properties properties{};
        properties.title = const_cast<char*>(title.constData());
        properties.author = const_cast<char*>(author.constData());
        properties.created = QDateTime::currentSecsSinceEpoch();
        check(workbook_set_properties(workbook.get(), &properties), "document properties");
        // Each table becomes one sheet, in order. A throw from any sheet leaves the workbook to
        // its deleter, which closes it inside the folder that is then removed.
        for (std::size_t index = 0; index < tables.size(); ++index)
            SheetWriter(workbook.get(), tables[index])
                .write(sheetName(tables[index].title, index).toStdString());
        check(workbook_close(workbook.release()), "close the workbook");
    }
    QFile book(bookPath);
    if (!book.open(QIODevice::ReadOnly))
        throw std::runtime_error(book.errorString().toStdString());
    // Copied in chunks of 1 << 20 bytes; an empty read before the end, or a short write, stops the
    // copy with an exception.
    while (!book.atEnd()) {
        const QByteArray chunk = book.read(1 << 20);
        if (chunk.isEmpty() || device.write(chunk) != chunk.size())
            throw std::runtime_error(device.errorString().toStdString());
    }
}

// The output target refuses a protected path or a folder at once. writeInto commits the target
// only if writeXlsx returns, and adds the file's name to any error.
void saveXlsx(std::span<const Table> tables, const QString& fileName) {
    io::OutputTarget target(fileName);
    io::writeInto(target, fileName, [&](QIODevice& device) { writeXlsx(tables, device); });
}

} // namespace yvo::exporting
