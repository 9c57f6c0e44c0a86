/*
 * Turns the counters and times left in RunState into the fixed lines of the closing summary. The
 * state is only read. One duration, in hours, from the start PC time to the clock's current time,
 * feeds both the minutes shown and the message rate.
 */
#include "output/RunSummary.h"

#include <cmath>
#include <limits>

#include "busformat/Scales.h"
#include "lines/ConsoleLines.h"
#include "state/RunState.h"
#include "text/DescribedLine.h"

namespace vantrix {
namespace {

const ParsedLine<lines::kSummaryEmptyLine> kEmptyLine;
const ParsedLine<lines::kSummaryDateLine> kDateLine;
const ParsedLine<lines::kSummaryPcTimesLine> kPcTimesLine;
const ParsedLine<lines::kSummaryGpsTimesLine> kGpsTimesLine;
const ParsedLine<lines::kSummaryCountsLine> kCountsLine;
const ParsedLine<lines::kSummarySubaddressesLine> kSubaddressesLine;
const ParsedLine<lines::kSummaryRateLine> kRateLine;

}  // namespace

void writeSummary(const RunState& run, TextSink& console) {
  const RunStatistics& s = run.stats;
  const RecordHeader& h = run.record;
  const double runDuration = run.clock.currentTime - s.startPcTime;

  kEmptyLine.write(console);
  kDateLine.write(console, std::int32_t{kYearBase + h.yearSince2000}, h.month, h.day);
  kPcTimesLine.write(console, s.startPcHour, s.startPcMinute, h.hour, h.minute,
                     runDuration * scale::kMinutesPerHour);
  kGpsTimesLine.write(console, s.startGpsHour, s.startGpsMinute, s.navStartHour, s.navStartMinute);
  kCountsLine.write(console, s.messageCount, s.navMessageCount, s.outputCount);
  kSubaddressesLine.write(console, s.countSub6, s.countSub8, s.countSub16, s.countSub17, s.countSub29);
  // Messages per hour scaled to messages per second: 7200 messages in 0.5 h are 14400 per hour, so
  // 4 per second. Some messages over a zero duration give infinity, which passes the test below
  // unchanged.
  double rate = (static_cast<double>(s.navMessageCount) / runDuration) * scale::kHoursPerSecond;
  // 0/0 is the processor's default not-a-number, whose sign bit is set on the machines the
  // summary was first written on; keep "-NaN" on every platform.
  if (std::isnan(rate)) rate = std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0);
  // The longest break is kept in hours and shown in seconds, 0.001 h as 3.6.
  kRateLine.write(console, rate, s.maxBreak * scale::kSecondsPerHour, s.maxBreakTime);
}

}  // namespace vantrix
