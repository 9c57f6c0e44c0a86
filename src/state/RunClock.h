// The time base of the run: the PC time of each record and the sample times that replace it.
#pragma once

#include <cstdint>

namespace vantrix {

// The time base shared by the record stream and the sample stage.
struct RunClock {
  double currentTime = 0.0;     // hours: PC time of each good record, replaced by a sample's time of day
  double dayOffsetHours = 0.0;  // 24 * (day - firstDay) of the current record
  std::int32_t firstDay = 0;
  double lastOutputCurrentTime = -9999.0;
  bool firstSamplePending = true;
  bool consoleLineDue = false;
};

}  // namespace vantrix
