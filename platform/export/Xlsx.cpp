#include "platform/export/Xlsx.h"

#include "platform/export/Table.h"
#include "platform/io/OutputTarget.h"
#include "platform/io/Termination.h"
#include "platform/text/Regional.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <locale.h>
#include <memory>
#include <stdexcept>
#include <xlsxwriter.h>

namespace yvo::exporting {

namespace {

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};
// Closing writes the file; a workbook given up on is closed into the temporary folder and discarded.
using Workbook = std::unique_ptr<lxw_workbook, WorkbookCloser>;

// libxlsxwriter writes numbers with printf, which follows the locale's LC_NUMERIC: under a locale
// with a decimal comma a cell would hold "4747,5", which no spreadsheet reads as a number. This
// thread writes in the C locale while this lives.
class ClassicNumbers {
public:
    ClassicNumbers() : m_classic(newlocale(LC_ALL_MASK, "C", locale_t(nullptr))) {
        if (!m_classic)
            throw std::runtime_error("no C locale for the workbook's numbers");
        m_previous = uselocale(m_classic);
    }
    ~ClassicNumbers() {
        uselocale(m_previous);
        freelocale(m_classic);
    }
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

private:
    locale_t m_classic;
    locale_t m_previous = nullptr;
};

void check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(std::string(what) + ": " + lxw_strerror(error));
}

// Built-in formats 14 and 22: a date, and a date with the time, each shown in the reader's locale.
constexpr uint8_t kDateFormat = 14;
constexpr uint8_t kDateTimeFormat = 22;
constexpr std::size_t kFirstDataRow = 4; // title, caption, a blank row, the header

class SheetWriter {
public:
    SheetWriter(lxw_workbook* workbook, const Table& table) : m_workbook(workbook), m_table(table) {}

    void write(const std::string& name) {
        m_sheet = workbook_add_worksheet(m_workbook, name.c_str());
        if (!m_sheet)
            throw std::runtime_error("cannot add the sheet " + name);
        createFormats();
        setWidths();

        const lxw_col_t lastColumn = lxw_col_t(columnCount() - 1);
        text(0, 0, m_table.title, m_titleFormat);
        text(1, 0, m_table.caption, nullptr);
        if (m_table.grouped())
            text(3, 0, m_table.groupHeading, m_bold);
        for (std::size_t column = 0; column < m_table.columns.size(); ++column)
            text(3, sheetColumn(column), m_table.columns[column].heading, m_bold);
        worksheet_freeze_panes(m_sheet, kFirstDataRow, 0);

        lxw_row_t row = kFirstDataRow;
        const auto groups =
            m_table.grouped() ? m_table.groups() : std::vector<Table::Group>{{0, m_table.rows.size()}};
        for (const Table::Group& group : groups) {
            const lxw_row_t first = row;
            for (std::size_t index = group.first; index < group.last; ++index)
                detail(row++, m_table.rows[index]);
            if (m_table.grouped()) {
                text(row, 0, m_table.rows[group.first].group, m_bold);
                text(row, 1, m_table.subtotalLabel, m_bold);
                totals(row++, first, group);
            }
        }
        check(worksheet_autofilter(m_sheet, 3, 0, row - 1, lastColumn), "autofilter");
        text(row, 0, m_table.totalLabel, m_bold);
        totals(row++, kFirstDataRow, {0, m_table.rows.size()});
        if (!m_table.totalsLine.isEmpty())
            text(++row, 0, m_table.totalsLine, m_bold);
    }

private:
    std::size_t columnCount() const { return m_table.columns.size() + (m_table.grouped() ? 1 : 0); }
    lxw_col_t sheetColumn(std::size_t column) const {
        return lxw_col_t(column + (m_table.grouped() ? 1 : 0));
    }

    void createFormats() {
        m_bold = workbook_add_format(m_workbook);
        format_set_bold(m_bold);
        m_titleFormat = workbook_add_format(m_workbook);
        format_set_bold(m_titleFormat);
        format_set_font_size(m_titleFormat, 14);
        for (const Column& column : m_table.columns) {
            Formats formats;
            if (column.kind == ColumnKind::Amount) {
                const QByteArray numberText = numberFormat(column.mask).toUtf8();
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
        format_set_num_format_index(m_dateTime, kDateTimeFormat);
    }

    // Each column as wide as its widest text as the report shows it, within reason.
    void setWidths() {
        std::vector<qsizetype> widths(columnCount(), 0);
        const auto widen = [&](std::size_t column, qsizetype length) {
            widths[column] = std::max(widths[column], length);
        };
        if (m_table.grouped()) {
            widen(0, m_table.groupHeading.size());
            widen(0, m_table.totalLabel.size());
        }
        for (std::size_t column = 0; column < m_table.columns.size(); ++column)
            widen(sheetColumn(column), m_table.columns[column].heading.size());
        for (const Table::Row& row : m_table.rows) {
            if (m_table.grouped())
                widen(0, row.group.size());
            for (std::size_t column = 0; column < m_table.columns.size(); ++column) {
                const Column& spec = m_table.columns[column];
                const QVariant& value = row.values[column];
                const qsizetype length = spec.kind == ColumnKind::Amount
                                             ? text::formatMask(value.toDouble(), spec.mask).size()
                                         : spec.kind == ColumnKind::DateTime ? 19
                                                                             : value.toString().size();
                widen(sheetColumn(column), length);
            }
        }
        if (m_table.grouped() && !m_table.columns.empty())
            widen(1, m_table.subtotalLabel.size());
        for (std::size_t column = 0; column < widths.size(); ++column)
            check(worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column),
                                       double(std::min<qsizetype>(widths[column], 60) + 2), nullptr),
                  "column width");
    }

    void text(lxw_row_t row, lxw_col_t column, const QString& value, lxw_format* format) {
        if (value.isEmpty())
            return;
        check(worksheet_write_string(m_sheet, row, column, value.toUtf8().constData(), format), "write text");
    }

    void detail(lxw_row_t row, const Table::Row& values) {
        if (m_table.grouped())
            text(row, 0, values.group, nullptr);
        for (std::size_t column = 0; column < m_table.columns.size(); ++column) {
            const QVariant& value = values.values[column];
            const lxw_col_t to = sheetColumn(column);
            switch (m_table.columns[column].kind) {
            case ColumnKind::Text:
                text(row, to, value.toString(), nullptr);
                break;
            case ColumnKind::Amount:
                if (!value.isNull())
                    check(worksheet_write_number(m_sheet, row, to, value.toDouble(), m_formats[column].plain),
                          "write number");
                break;
            case ColumnKind::DateTime: {
                const QDateTime dateTime = value.toDateTime();
                if (!dateTime.isValid())
                    break;
                const QDate date = dateTime.date();
                const QTime time = dateTime.time();
                lxw_datetime cell{date.year(), date.month(),  date.day(),
                                  time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
                check(worksheet_write_datetime(m_sheet, row, to, &cell,
                                               time == QTime(0, 0) ? m_date : m_dateTime),
                      "write date");
                break;
            }
            }
        }
    }

    // SUBTOTAL(9, ...) over the rows above: it leaves out the subtotal rows inside the range, so the
    // grand totals span everything. The cached value is the report's own sum.
    void totals(lxw_row_t row, lxw_row_t first, const Table::Group& rows) {
        for (std::size_t column = 0; column < m_table.columns.size(); ++column) {
            if (m_table.columns[column].kind != ColumnKind::Amount)
                continue;
            const lxw_col_t to = sheetColumn(column);
            const double value = m_table.sum(column, rows.first, rows.last);
            lxw_format* format = m_formats[column].bold;
            if (row == first) { // no rows above
                check(worksheet_write_number(m_sheet, row, to, value, format), "write total");
                continue;
            }
            char range[32];
            lxw_rowcol_to_range(range, first, to, row - 1, to);
            const std::string formula = std::string("=SUBTOTAL(9,") + range + ")";
            check(worksheet_write_formula_num(m_sheet, row, to, formula.c_str(), format, value),
                  "write total");
        }
    }

    struct Formats {
        lxw_format* plain = nullptr;
        lxw_format* bold = nullptr;
    };

    lxw_workbook* m_workbook;
    const Table& m_table;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;
    lxw_format* m_titleFormat = nullptr;
    lxw_format* m_date = nullptr;
    lxw_format* m_dateTime = nullptr;
    std::vector<Formats> m_formats; // per column
};

// A sheet name as the format allows: at most 31 characters, none of []:*?/\.
std::string sheetName(const QString& title, std::size_t index) {
    QString name = title.isEmpty() ? QStringLiteral("Sheet%1").arg(index + 1) : title;
    for (QChar& c : name)
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u'_';
    return name.left(31).toStdString();
}

} // namespace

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
    const ClassicNumbers classicNumbers;
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder");
    const QByteArray workPath = QFile::encodeName(folder.path());
    const QString bookPath = folder.filePath(QStringLiteral("book.xlsx"));
    const io::TemporaryPath folderOnSignal(folder.path());
    const io::TemporaryPath bookOnSignal(bookPath);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(workPath.constData());
    {
        Workbook workbook(workbook_new_opt(QFile::encodeName(bookPath).constData(), &options));
        if (!workbook)
            throw std::runtime_error("cannot create the workbook");
        for (std::size_t index = 0; index < tables.size(); ++index)
            SheetWriter(workbook.get(), tables[index]).write(sheetName(tables[index].title, index));
        check(workbook_close(workbook.release()), "close the workbook");
    }
    QFile book(bookPath);
    if (!book.open(QIODevice::ReadOnly))
        throw std::runtime_error(book.errorString().toStdString());
    while (!book.atEnd()) {
        const QByteArray chunk = book.read(1 << 20);
        if (chunk.isEmpty() || device.write(chunk) != chunk.size())
            throw std::runtime_error(device.errorString().toStdString());
    }
}

void saveXlsx(std::span<const Table> tables, const QString& fileName) {
    io::OutputTarget target(fileName);
    io::writeInto(target, fileName, [&](QIODevice& device) { writeXlsx(tables, device); });
}

} // namespace yvo::exporting
