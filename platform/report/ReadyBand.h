#pragma once
// A band made ready for a page: its height and its draw records relative to its top-left corner,
// with the figures wider than their designed rect that still wait to be fitted.

#include "platform/report/Page.h"

#include <QRectF>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace yvo::report {

// mm: places closer than this are the same place.
inline constexpr double kEpsilon = 1e-6;

// A figure wider than its designed rect, waiting for the band's other records to be placed.
struct WideFigure {
    std::size_t item = 0; // in ReadyBand::items
    QRectF design;
    bool breaks = false; // may take more lines at blanks when nothing else makes it fit
};
struct ReadyBand {
    double height = 0;
    std::vector<DrawItem> items;          // relative to the band's top-left corner
    // Of its text runs, which start from 0 here. A standard string: each text's characters are
    // appended in place, where QString's append is a call of its own.
    std::u16string characters;
    std::optional<GroupStart> groupStart; // group headers: the group they open
    std::optional<quint32> row;           // the detail band of a data row: the row's number
    std::vector<WideFigure> wideFigures;
    // By item, the width of a text of one line as measured when it was made, or -1: where known,
    // fitting a wide figure beside it need not measure it again.
    std::vector<double> measuredWidths;
    bool ownRects = true;                 // every text so far is in its element's rect
};

} // namespace yvo::report
