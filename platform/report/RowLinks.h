#pragma once
// What the rows of a report run lead to: a report command sets one on its report before the preview,
// and the preview makes every detail row a link (platform/preview/LinkControl.h). A link finds its
// row by the row's number, which the page records keep with the place of the row's band
// (Page::rowBands); the links keep, per row number, what the row is about and the snapshot of the
// billing file the report was made from, so a link opens figures that agree with the row.
// Pages opened from a saved report have no links.

#include <QString>

namespace yvo::report {

class RowLinks {
public:
    virtual ~RowLinks() = default;
    // Whether a row has a link.
    virtual bool has(int row) const = 0;
    // What following the row's link opens, as a tooltip and a screen reader say it.
    virtual QString description(int row) const = 0;
    // Opens it: runs a report command nested in the caller's wait; returns when its preview closes.
    virtual void follow(int row) = 0;
};

} // namespace yvo::report
