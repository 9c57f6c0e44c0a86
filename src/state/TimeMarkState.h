// The running state of the time-mark messages: GPS time of day against the unit's time tag.
#pragma once

#include <cstdint>

namespace vantrix {

// From the second time mark on, a step of GPS time is known: gaps are checked and the height is
// integrated.
inline constexpr std::int64_t kTimeMarksForGpsStep = 2;

// Written by the time-mark decoder (decode/TimeMark) only. The sample stage reads `count` and
// `egi2utc`; the other members are the decoder's own, from one time mark to the next.
struct TimeMarkState {
  std::int64_t count = 0;    // time-mark messages decoded so far
  double gpsTime = 0.0;      // s: GPS time of day of the latest time mark
  double prevGpsTime = 0.0;  // s
  double gpsStep = 0.0;      // s: gpsTime - prevGpsTime
  double tag = 0.0;          // s: the unit's time tag of the latest time mark
  double prevTag = 0.0;      // s
  double rollover = 0.0;     // s: a multiple of the roll-over period
  double unrolledTag = 0.0;  // s: rollover + tag
  // s: the offset from the unit's (unrolled) time tag to GPS time of day; the sample stage adds it
  // to each navigation tag ("EGI to UTC", as the unit's users call it).
  double egi2utc = 0.0;
};

}  // namespace vantrix
