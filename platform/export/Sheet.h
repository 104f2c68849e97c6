#pragma once
// The cells of a report's sheet, the same in every spreadsheet format (Xlsx.h, Ods.h). From the top:
// the title, the date caption, a blank row, the header row (bold), then the detail rows alone: the
// table that sorts, filters and pivots (frozen below the header, the filter over the header and these
// rows). After a blank row come the sums, bold and outside the table, so that neither sorting nor a
// filter nor a pivot over the table ever meets them: for a grouped report one row per group value, the
// subtotal's caption first and the value beside it (so a sum over the group column never counts the
// row), with the sum of the detail rows whose group cell is that value (exactly, wherever sorting has
// put them), then the grand totals, SUBTOTAL over the detail rows (a filter leaves the hidden ones out). Each
// sum's cached value is the report's own figure. Last, after a blank row, the totals line as text.

#include <QDateTime>
#include <QString>
#include <functional>
#include <span>
#include <vector>

namespace yvo::exporting {

struct Column;
struct Table;

struct SheetCell {
    enum class Kind {
        Empty,
        Title,    // text, bold and larger
        Text,     // text; bold for headings and labels
        Amount,   // number, in the column's number format
        Date,     // a date, shown in the reader's short date format
        DateTime, // a date and a time to the second, shown as yyyy-mm-dd hh:mm:ss
        GroupSum, // the sum of the column's detail rows whose group cell equals this row's
        Total     // SUBTOTAL(9, ...) over the column's detail rows
    };
    Kind kind = Kind::Empty;
    QString text;
    double number = 0;  // Amount; GroupSum and Total: the cached value
    QDateTime dateTime; // Date, DateTime: the value as the report shows it (whole seconds)
    bool bold = false;
};

enum class FormulaDialect {
    Excel,      // XLSX: "SUBTOTAL(9,E5:E8)"
    OpenFormula // ODS: "of:=SUBTOTAL(9;[.E5:.E8])"
};

class SheetLayout {
public:
    explicit SheetLayout(const Table& table);

    std::size_t columnCount() const;
    static constexpr std::size_t kHeaderRow = 3;
    static constexpr std::size_t kFirstDetailRow = 4;
    // The row after the last detail row.
    std::size_t detailEnd() const;
    // The table's column shown in a sheet column; nullptr for the group column.
    const Column* column(std::size_t sheetColumn) const;
    // Each column's width in characters: its widest text as the report shows it, within reason.
    std::vector<double> widths() const;
    // Calls write for each row in order, with columnCount() cells.
    void
    forEachRow(const std::function<void(std::size_t row, std::span<const SheetCell> cells)>& write) const;
    // The formula of a GroupSum or Total cell at (row, column), without the leading "=" for Excel.
    QString formula(const SheetCell& cell, std::size_t row, std::size_t column, FormulaDialect dialect) const;
    // The document's title: the report's name and its date caption.
    QString documentTitle() const;

private:
    const Table& m_table;
};

// A sheet's name as both formats allow: at most 31 characters, none of []:*?/\; "Sheet2" for an
// untitled second sheet.
QString sheetName(const QString& title, std::size_t index);

// "A" for column 0, "Z" for 25, "AA" for 26.
QString columnName(std::size_t column);

} // namespace yvo::exporting
