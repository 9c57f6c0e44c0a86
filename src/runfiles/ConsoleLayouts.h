// The console lines of a run that carry values, as fixed layouts:
//
//   banner:      " data output at:" F5.2 " sec, EGI file: " A36
//   header date: " hdr date: " I4 I3 I3 " firstday" I3 ", wanted subadr:" I3
//   GPS gap:     " gps time gap: " F9.5 I4 I3.2 I3.2 ", sec:" F7.3
//   sample:      " " F9.6 F10.5 F11.5 F8.1 F6.1 F6.1 F7.1 " " A3 " " 3I1 I5 F9.1
//   summary:     an empty line and six lines (date; PC times and duration; GPS and navigation
//                start; counts; counts per subaddress; rate and largest break)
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
