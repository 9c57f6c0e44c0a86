// Counters and start times kept during the loop and printed by the run summary.
#pragma once

#include <cstdint>

namespace vantrix {

// Counters are 64-bit so that no recording can overflow them.
struct RunStatistics {
  std::int64_t messageCount = 0;  // messages read behind a good record header
  std::int64_t countSub6 = 0;
  std::int64_t countSub8 = 0;
  std::int64_t countSub16 = 0;
  std::int64_t countSub17 = 0;
  std::int64_t countSub29 = 0;
  std::int64_t navMessageCount = 0;  // navigation messages decoded
  std::int64_t outputCount = 0;      // output steps taken

  double startPcTime = 0.0;  // hours: PC time of the record of the first sample
  std::int32_t startPcHour = 0;
  std::int32_t startPcMinute = 0;

  double maxBreak = 0.0;      // hours: largest step of the current time between output steps
  double maxBreakTime = 0.0;  // hours: the current time at that step
  std::int32_t startGpsHour = 0;
  std::int32_t startGpsMinute = 0;
  std::int32_t navStartHour = 0;
  std::int32_t navStartMinute = 0;
};

}  // namespace vantrix
