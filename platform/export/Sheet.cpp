/*
 * Lays out a Table as the rows of cells that both spreadsheet writers consume, and builds the sum
 * formulas that point back into those rows. SheetLayout holds only a reference to the table, so
 * the table must outlive it. forEachRow fixes the row positions: title 0, caption 1, blank 2,
 * header 3, details from 4, then a blank row and the sums. formula relies on those same positions
 * through kFirstDetailRow and detailEnd(). A grouped table gains a leading group column, so every
 * table column sits one sheet column to the right.
 */
#include "platform/export/Sheet.h"

#include "platform/export/Table.h"
#include "platform/text/Regional.h"

#include <QVariant>
#include <algorithm>
#include <cmath>

namespace yvo::exporting {

namespace {

// The values of the group column in the order they first appear.
std::vector<QString> groupValues(const Table& table) {
    std::vector<QString> values;
    // A value that comes back in a later, separate group is kept once, at its first position, so
    // it gets a single subtotal row.
    for (const Table::Group& group : table.groups()) {
        const QString& value = table.rows[group.first].group;
        if (std::find(values.begin(), values.end(), value) == values.end())
            values.push_back(value);
    }
    return values;
}

// An amount or a sum; one that is not finite (a damaged file can hold NaN or infinity) has no number
// form in either format and is the text the report prints for it ("NaN", "INF", "-INF").
SheetCell amount(SheetCell::Kind kind, double value, const Column& column, bool bold) {
    // The text cell keeps number 0 and carries the masked text instead.
    if (!std::isfinite(value))
        return {SheetCell::Kind::Text, text::formatMask(value, column.mask), 0, {}, bold};
    return {kind, {}, value, {}, bold};
}

// A cell reference in the dialect: "$A$5" or "[.$A$5]" (fixedColumn and fixedRow put in the "$").
QString reference(std::size_t column, std::size_t row, bool fixedColumn, bool fixedRow) {
    // Rows are zero-based here, so row 4 is written "5"; column 0, row 4, both fixed gives "$A$5".
    return (fixedColumn ? QStringLiteral("$") : QString()) + columnName(column) +
           (fixedRow ? QStringLiteral("$") : QString()) + QString::number(row + 1);
}

QString range(std::size_t column, std::size_t first, std::size_t last, bool fixedColumn,
              FormulaDialect dialect) {
    const QString from = reference(column, first, fixedColumn, true);
    const QString to = reference(column, last, fixedColumn, true);
    // Both ends always fix the row; column 4, rows 4 to 7, unfixed column gives "E$5:E$8" or
    // "[.E$5:.E$8]".
    return dialect == FormulaDialect::Excel ? from + u':' + to : QStringLiteral("[.%1:.%2]").arg(from, to);
}

} // namespace

SheetLayout::SheetLayout(const Table& table) : m_table(table) {}

std::size_t SheetLayout::columnCount() const {
    return m_table.columns.size() + (m_table.grouped() ? 1 : 0);
}

std::size_t SheetLayout::detailEnd() const {
    // With three detail rows this is 7, so the last detail row is 6 (sheet row 7).
    return kFirstDetailRow + m_table.rows.size();
}

const Column* SheetLayout::column(std::size_t sheetColumn) const {
    if (m_table.grouped()) {
        if (sheetColumn == 0)
            return nullptr;
        --sheetColumn;
    }
    return &m_table.columns[sheetColumn];
}

std::vector<double> SheetLayout::widths() const {
    std::vector<qsizetype> widths(columnCount(), 0);
    const auto widen = [&](std::size_t column, qsizetype length) {
        widths[column] = std::max(widths[column], length);
    };
    const std::size_t offset = m_table.grouped() ? 1 : 0;
    if (m_table.grouped()) {
        // Column 0 also carries the subtotal and total captions, so it must fit them as well as
        // the group values.
        widen(0, m_table.groupHeading.size());
        widen(0, m_table.totalLabel.size());
        widen(0, m_table.subtotalLabel.size());
    }
    for (std::size_t column = 0; column < m_table.columns.size(); ++column)
        widen(column + offset, m_table.columns[column].heading.size());
    for (const Table::Row& row : m_table.rows) {
        if (m_table.grouped()) {
            widen(0, row.group.size());
            // Subtotal rows repeat the group value in sheet column 1.
            if (!m_table.columns.empty()) // beside the caption of its subtotal
                widen(1, row.group.size());
        }
        for (std::size_t column = 0; column < m_table.columns.size(); ++column) {
            const Column& described = m_table.columns[column];
            const QVariant& value = row.values[column];
            // Amounts are measured as the report prints them; 19 is the length of "yyyy-mm-dd
            // hh:mm:ss".
            widen(column + offset, described.kind == ColumnKind::Amount
                                       ? text::formatMask(value.toDouble(), described.mask).size()
                                   : described.kind == ColumnKind::DateTime ? 19
                                                                            : value.toString().size());
        }
    }
    std::vector<double> result;
    result.reserve(widths.size());
    for (qsizetype width : widths)
        result.push_back(double(std::min<qsizetype>(width, 60) + 2));
    return result;
}

void SheetLayout::forEachRow(
    const std::function<void(std::size_t row, std::span<const SheetCell> cells)>& write) const {
    const std::size_t offset = m_table.grouped() ? 1 : 0;
    // One buffer is reused for every row; emit clears it after each call, so every row starts
    // blank.
    std::vector<SheetCell> cells(columnCount());
    std::size_t row = 0;
    const auto emit = [&] {
        write(row++, cells);
        std::fill(cells.begin(), cells.end(), SheetCell{});
    };
    const auto label = [](const QString& text, bool bold) {
        return SheetCell{text.isEmpty() ? SheetCell::Kind::Empty : SheetCell::Kind::Text, text, 0, {}, bold};
    };

    // With no columns the two title rows are still emitted, empty, so the header stays at
    // kHeaderRow.
    if (!cells.empty()) {
        cells[0] = {SheetCell::Kind::Title, m_table.title, 0, {}, true};
        emit();
        cells[0] = label(m_table.caption, false);
        emit();
    } else {
        emit();
        emit();
    }
    emit();
    if (m_table.grouped())
        cells[0] = label(m_table.groupHeading, true);
    for (std::size_t column = 0; column < m_table.columns.size(); ++column)
        cells[column + offset] = label(m_table.columns[column].heading, true);
    emit();

    for (const Table::Row& values : m_table.rows) {
        if (m_table.grouped())
            cells[0] = label(values.group, false);
        for (std::size_t column = 0; column < m_table.columns.size(); ++column) {
            const QVariant& value = values.values[column];
            SheetCell& cell = cells[column + offset];
            switch (m_table.columns[column].kind) {
            case ColumnKind::Text:
                cell = label(value.toString(), false);
                break;
            case ColumnKind::Amount:
                // A null amount leaves the cell empty instead of writing 0.
                if (!value.isNull())
                    cell = amount(SheetCell::Kind::Amount, value.toDouble(), m_table.columns[column], false);
                break;
            case ColumnKind::DateTime: {
                // As the report shows it: the time only where it is not midnight, to the second
                // (23:59:59.9 stays on its own day).
                const QDateTime dateTime = value.toDateTime();
                // An invalid date-time also leaves the cell empty.
                if (!dateTime.isValid())
                    break;
                const QTime time = dateTime.time();
                cell.kind = time == QTime(0, 0) ? SheetCell::Kind::Date : SheetCell::Kind::DateTime;
                cell.dateTime = QDateTime(dateTime.date(), QTime(time.hour(), time.minute(), time.second()));
                break;
            }
            }
        }
        emit();
    }
    // The blank row keeps the sums off the detail range that sorting and filtering cover.
    emit();

    // The sums: the report's figures as the cached values.
    const auto sums = [&](SheetCell::Kind kind, const QString* group) {
        for (std::size_t column = 0; column < m_table.columns.size(); ++column)
            if (m_table.columns[column].kind == ColumnKind::Amount)
                cells[column + offset] = amount(m_table.rows.empty() ? SheetCell::Kind::Amount : kind,
                                                m_table.sum(column, group), m_table.columns[column], true);
    };
    if (m_table.grouped()) {
        for (const QString& group : groupValues(m_table)) {
            cells[0] = label(m_table.subtotalLabel, true);
            // A grouped table with no table columns has only the group column, so there is nowhere
            // to put the value.
            if (cells.size() > 1)
                cells[1] = label(group, true);
            sums(SheetCell::Kind::GroupSum, &group);
            emit();
        }
    }
    if (!cells.empty())
        cells[0] = label(m_table.totalLabel, true);
    sums(SheetCell::Kind::Total, nullptr);
    emit();
    // Written only after a blank row, and only when there is a column to hold it.
    if (!m_table.totalsLine.isEmpty() && !cells.empty()) {
        emit();
        cells[0] = label(m_table.totalsLine, true);
        emit();
    }
}

QString SheetLayout::formula(const SheetCell& cell, std::size_t row, std::size_t column,
                             FormulaDialect dialect) const {
    // Both formula kinds cover exactly the detail rows kFirstDetailRow to detailEnd() - 1.
    const std::size_t first = kFirstDetailRow, last = detailEnd() - 1;
    const bool excel = dialect == FormulaDialect::Excel;
    const QChar separator = excel ? u',' : u';';
    QString text;
    if (cell.kind == SheetCell::Kind::Total) {
        text =
            QStringLiteral("SUBTOTAL(9%1%2)").arg(separator).arg(range(column, first, last, false, dialect));
    } else {
        // EXACT, not SUMIF: SUMIF would take a group value such as "<5" or "A*" as a condition and
        // match without regard to case. The amounts are an argument of their own, so a text among
        // them ("NaN") counts as 0, as in SUBTOTAL, instead of making the whole sum an error.
        const QString key = reference(1, row, true, false);
        text = QStringLiteral("SUMPRODUCT(--EXACT(%1%2%3)%2%4)")
                   .arg(range(0, first, last, true, dialect), separator,
                        excel ? key : QStringLiteral("[.%1]").arg(key),
                        range(column, first, last, false, dialect));
    }
    // Excel formulas carry no "=" here; OpenFormula ones take the "of:=" prefix.
    return excel ? text : QStringLiteral("of:=") + text;
}

QString SheetLayout::documentTitle() const {
    return m_table.caption.isEmpty() ? m_table.title : m_table.title + QStringLiteral(": ") + m_table.caption;
}

QString sheetName(const QString& title, std::size_t index) {
    // index is zero-based, so the first untitled sheet is "Sheet1".
    QString name = title.isEmpty() ? QStringLiteral("Sheet%1").arg(index + 1) : title;
    for (QChar& c : name)
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u'_';
    // The limit counts UTF-16 units, not characters.
    return name.left(31);
}

QString columnName(std::size_t column) {
    QString name;
    // Bijective base 26: column 27 gives n = 28, which writes 'B', then n = 1 writes 'A', so "AB".
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + char16_t((n - 1) % 26)));
    return name;
}

} // namespace yvo::exporting
