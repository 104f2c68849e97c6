#pragma once
// Whether a text's white background would hide anything, so that it need not be drawn.

#include "platform/report/ReadyBand.h"

#include <QRectF>

namespace yvo::report {

// A white background behind a text at rect on a white band shows only where it covers something
// drawn before it: an earlier record of ready, within a margin, or a record of an earlier band, which
// may reach reachBelow mm below that band's bottom into this one.
bool coversNothing(const ReadyBand& ready, const QRectF& rect, double reachBelow);

} // namespace yvo::report
