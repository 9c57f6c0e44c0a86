// Counters and start times kept during the loop and printed by the run summary.
#pragma once

#include <cstdint>

namespace vantrix {

// Every member is read by the summary (output/RunSummary); the comments say who writes it.
// Counters are 64-bit so that no recording can overflow them.
struct RunStatistics {
  // Written by the record stream for each message behind a good record header; the record stream
  // reads them too (listing, first day).
  std::int64_t messageCount = 0;
  std::int64_t countSub6 = 0;
  std::int64_t countSub8 = 0;
  std::int64_t countSub16 = 0;
  std::int64_t countSub17 = 0;
  std::int64_t countSub29 = 0;
  // Written by the navigation decoder (decode/Navigation); read by the record stream, whose
  // console-line rule counts navigation messages.
  std::int64_t navMessageCount = 0;
  // Written by the sample stage (output/SampleStage) at each output step.
  std::int64_t outputCount = 0;

  // Written by the record stream while the first sample is pending: the PC time (hours), hour and
  // minute of the record that gave the first sample.
  double startPcTime = 0.0;
  std::int32_t startPcHour = 0;
  std::int32_t startPcMinute = 0;

  // Written by the sample stage.
  double maxBreak = 0.0;          // hours: largest step of the current time between output steps
  double maxBreakTime = 0.0;      // hours: the current time at that step
  std::int32_t startGpsHour = 0;  // hour and minute of the first sample's time
  std::int32_t startGpsMinute = 0;
  std::int32_t navStartHour = 0;  // hour and minute of the first sample in navigation mode alone
  std::int32_t navStartMinute = 0;
};

}  // namespace vantrix
