// The time base of the run: the PC time of each record and the sample times that replace it.
#pragma once

#include <cstdint>

namespace vantrix {

// A time above this on the run's hour scale is taken as belonging to the day before: 24 h are
// taken off (once).
inline constexpr double kLatestRunHour = 36.0;
// The last output times before the first output step: far enough back that any first step is due.
inline constexpr double kNoOutputYet = -9999.0;

// Shared by the record stream (buslog/BusLogReader) and the sample stage (output/SampleStage).
struct RunClock {
  // Hours. Written by the record stream (PC time of each good record) and by the sample stage (the
  // sample's GPS time of day); read by the sample stage (output spacing) and the summary (stop).
  double currentTime = 0.0;
  // 24 * (day - firstDay) of the current record. Written by the record stream; read by the
  // sample stage, which adds it to the sample's time of day.
  double dayOffsetHours = 0.0;
  // The day of month that counts as day zero. Written and read by the record stream.
  std::int32_t firstDay = 0;
  // Hours. Written by the record stream while the first sample is pending, then by the sample
  // stage at each output step; read by the sample stage.
  double lastOutputCurrentTime = kNoOutputYet;
  // Cleared by the sample stage at the first sample past its time guard; read by the record
  // stream (date line, start PC time, pass-over) and the sample stage.
  bool firstSamplePending = true;
  // Written by the record stream for each message; read by the sample stage.
  bool consoleLineDue = false;
};

}  // namespace vantrix
