/*
 * Derives group runs and column sums from the rows, each by one scan in row order.
 */
#include "platform/export/Table.h"

namespace yvo::exporting {

std::vector<Table::Group> Table::groups() const {
    std::vector<Group> result;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // Group values A,A,B,A give [0,2), [2,3), [3,4): a value that comes back starts a new run.
        if (result.empty() || rows[row].group != rows[result.back().first].group)
            result.push_back({row, row});
        result.back().last = row + 1;
    }
    return result;
}

double Table::sum(std::size_t column, const QString* group) const {
    double total = 0;
    for (const Row& row : rows)
        if (!group || row.group == *group)
            total += row.values[column].toDouble();
    return total;
}

} // namespace yvo::exporting
