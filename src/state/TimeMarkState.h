// The running state of the time-mark messages: GPS time of day against the unit's time tag.
#pragma once

#include <cstdint>

namespace vantrix {

struct TimeMarkState {
  std::int64_t count = 0;    // time-mark messages decoded so far
  double gpsTime = 0.0;      // s: GPS time of day of the latest time mark
  double prevGpsTime = 0.0;  // s
  double gpsStep = 0.0;      // s
  double tag = 0.0;          // s
  double prevTag = 0.0;      // s
  double rollover = 0.0;     // s: a multiple of the roll-over period
  double unrolledTag = 0.0;  // s
  double egi2utc = 0.0;      // s: GPS time of day minus the unrolled time tag
};

}  // namespace vantrix
