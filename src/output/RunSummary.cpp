/*
 * Formats the closing summary of a run from its statistics, its clock and the record header as
 * they stand when it is called. Four layouts are written in a fixed order and make seven lines,
 * the blank one before the date included; the comparison tool takes the last seven console lines
 * as the summary, so that number must not change alone. Each value list follows the order of the
 * fields in its layout.
 */
#include "output/RunSummary.h"

#include <cmath>
#include <limits>

#include "busformat/Scales.h"
#include "state/RunState.h"
#include "text/LineLayout.h"

namespace vantrix {
namespace {

const LineLayout kDateLines = LineLayout::parse(R"(/, " Date: ", I4, I3, I3)");

const LineLayout kTimeLines = LineLayout::parse(
    R"(" Start pc time  ", I2, ":", I2, ", stop ", I2, ":", I2, ", duration:", F7.2, " min", /,)"
    R"(" Start GPS time ", I2, ":", I2, ", nav ", I2, ":", I2)");

const LineLayout kCountLines =
    LineLayout::parse(R"(" Total records read:", I8, ", wanted type read:", I8, ", output:", I8, /,)"
                      R"(" No of recs subadr 6,8,16,17,29: ", 5I8)");

const LineLayout kRateLine =
    LineLayout::parse(R"(" Average logging rate:", F5.1, " Hz, max time break:", F8.2, " sec at ", F9.6)");

}  // namespace

void writeSummary(const RunState& run, TextSink& console) {
  const RunStatistics& s = run.stats;
  const RecordHeader& h = run.record;
  // In hours, like the clock.
  const double runDuration = run.clock.currentTime - s.startPcTime;

  writeLayout(console, kDateLines, {std::int32_t{kYearBase + h.yearSince2000}, h.month, h.day});
  writeLayout(console, kTimeLines,
              {s.startPcHour, s.startPcMinute, h.hour, h.minute, runDuration * scale::kMinutesPerHour,
               s.startGpsHour, s.startGpsMinute, s.navStartHour, s.navStartMinute});
  writeLayout(console, kCountLines,
              {s.messageCount, s.navMessageCount, s.outputCount, s.countSub6, s.countSub8, s.countSub16,
               s.countSub17, s.countSub29});
  // Messages per hour turned into messages per second: 36000 messages in 0.5 h are 72000 per hour,
  // printed as 20.0 Hz. A duration of zero gives infinity, or not-a-number when no message was
  // counted either.
  double rate = (static_cast<double>(s.navMessageCount) / runDuration) * scale::kHoursPerSecond;
  // 0/0 is the processor's default not-a-number, whose sign bit is set on the machines the
  // summary was first written on; keep "-NaN" on every platform.
  if (std::isnan(rate)) rate = std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0);
  // The longest break is kept in hours and printed in seconds: 0.001 h becomes 3.60.
  writeLayout(console, kRateLine, {rate, s.maxBreak * scale::kSecondsPerHour, s.maxBreakTime});
}

}  // namespace vantrix
