// The console lines of a run that carry values, as fixed layouts made from their description in
// lines/ConsoleLines.h: the banner, the header date line, the GPS gap line, the sample line, and
// the summary (an empty line and six lines: date; PC times and duration; GPS and navigation
// start; counts; counts per subaddress; rate and largest break).
#pragma once

#include <array>

#include "runfiles/FixedLayout.h"

namespace vantrix::runfiles {

const FixedLayout& bannerLayout();
const FixedLayout& headerDateLayout();
const FixedLayout& gpsGapLayout();
const FixedLayout& sampleLineLayout();
// The six non-empty summary lines, in order.
const std::array<FixedLayout, 6>& summaryLayouts();

}  // namespace vantrix::runfiles
