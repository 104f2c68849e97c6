#pragma once
// A report's data as a spreadsheet takes it: its title and date caption, the group value (category or
// type) in a column of its own, then each detail row's columns as the report shows them, and the
// totals line. Each report builds its table from its own rows (reports/); the writers in Csv.h,
// Xlsx.h and Ods.h turn it into files.

#include <QString>
#include <QVariant>
#include <vector>

namespace yvo::exporting {

enum class ColumnKind {
    Text,
    Amount,  // a double; a null value is blank and counts as 0 in sums
    DateTime // a QDateTime; the time of day only where it is not midnight
};

struct Column {
    Column(QString heading, ColumnKind kind = ColumnKind::Text, QString mask = {})
        : heading(std::move(heading)), kind(kind), mask(std::move(mask)) {}

    QString heading;
    ColumnKind kind = ColumnKind::Text;
    QString mask; // amounts: the report's display mask ("#,", "0.00" or "#,0.00")
};

struct Table {
    struct Row {
        QString group;                // the row's group value; unused when the report has no groups
        std::vector<QVariant> values; // one per column
    };
    // A run of adjacent rows with the same group value (compared exactly): rows [first, last).
    struct Group {
        std::size_t first = 0;
        std::size_t last = 0;
    };

    QString title;
    QString caption;       // the date caption; may be empty
    QString groupHeading;  // empty: the report has no groups, no group column and no subtotals
    QString subtotalLabel; // the caption of a group's subtotal line
    QString totalLabel = QStringLiteral("Total");
    QString totalsLine; // the income and expense totals line; may be empty
    std::vector<Column> columns;
    std::vector<Row> rows;

    bool grouped() const { return !groupHeading.isEmpty(); }
    // The groups as the report prints them: a new one wherever the group value changes.
    std::vector<Group> groups() const;
    // The sum of an amount column over every row, or over the rows of one group value (wherever they
    // are), added in row order, nulls as 0.
    double sum(std::size_t column, const QString* group = nullptr) const;
};

} // namespace yvo::exporting
