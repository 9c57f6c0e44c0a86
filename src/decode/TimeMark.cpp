#include "decode/TimeMark.h"

#include <cstring>

#include "busformat/Scales.h"
#include "busformat/Truncate.h"
#include "decode/PayloadRead.h"
#include "lines/ConsoleLines.h"
#include "state/RunState.h"
#include "text/DescribedLine.h"

namespace vantrix {
namespace {

const ParsedLine<lines::kGpsGapLine> kGapLine;

// A step of GPS time between two time marks longer than this is reported as a gap.
constexpr double kGpsGapSeconds = 1.5;

// The time mark's fields from the kept payload words, the gap line and the offset.
void takeTimeMark(RunState& run, TextSink& console);

}  // namespace

bool decodeTimeMark(BusLogReader& reader, RunState& run, TextSink& console, int payloadWords) {
  TimeMarkState& t = run.timeMark;
  t.prevTag = t.tag;
  t.prevGpsTime = t.gpsTime;
  ++t.count;
  if (!readPayload(reader, run.timeMarkPayload, payloadWords)) return false;
  takeTimeMark(run, console);
  return true;
}

void decodeTimeMarkWords(RunState& run, TextSink& console, const StoredWord* payload, int payloadWords) {
  TimeMarkState& t = run.timeMark;
  t.prevTag = t.tag;
  t.prevGpsTime = t.gpsTime;
  ++t.count;
  const int kept = payloadWords < kPayloadBufferWords ? payloadWords : kPayloadBufferWords;
  if (kept > 0)
    std::memcpy(run.timeMarkPayload.data(), payload, static_cast<std::size_t>(kept) * sizeof *payload);
  takeTimeMark(run, console);
}

namespace {
void takeTimeMark(RunState& run, TextSink& console) {
  TimeMarkState& t = run.timeMark;
  const PayloadBuffer& words = run.timeMarkPayload;
  t.gpsTime = long32(words[timemarkword::kGpsTimeOfDay], words[timemarkword::kGpsTimeOfDay + 1]) *
              scale::kGpsTimeStep;
  t.tag = iswap256(words[timemarkword::kTimeTag]) * scale::kTimeTagStep;
  if (t.tag - t.prevTag < 0) t.rollover = t.rollover + scale::kRolloverPeriod;
  t.unrolledTag = t.rollover + t.tag;
  t.gpsStep = t.gpsTime - t.prevGpsTime;
  if (t.count >= kTimeMarksForGpsStep && t.gpsStep > kGpsGapSeconds) {
    const double hours = t.gpsTime * scale::kHoursPerSecond;
    const std::int32_t hh = truncateToInt(hours);
    const std::int32_t mm =
        truncateToInt((t.gpsTime - scale::kSecondsPerHour * hh) * scale::kMinutesPerSecond);
    const std::int32_t ss =
        truncateToInt(t.gpsTime - scale::kSecondsPerHour * hh - scale::kSecondsPerMinute * mm);
    kGapLine.write(console, hours, hh, mm, ss, t.gpsStep);
    // Wraps of the time tag that the gap hid; they count from the next time mark on.
    const std::int32_t missed = truncateToInt(t.gpsStep * scale::kPeriodsPerSecond);
    if (missed > 0) t.rollover = t.rollover + missed * scale::kRolloverPeriod;
  }
  t.egi2utc = t.gpsTime - t.unrolledTag;
}

}  // namespace
}  // namespace vantrix
