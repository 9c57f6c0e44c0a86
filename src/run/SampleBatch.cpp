#include "run/SampleBatch.h"

#include <cstring>

#include "busformat/RecordLayout.h"
#include "busformat/Scales.h"
#include "buslog/ChunkWalk.h"
#include "buslog/RecordSteps.h"
#include "output/SampleStage.h"
#include "state/RunState.h"

namespace vantrix {

// Each step below is the one of TakenEvents::dispatched, decodeNavigationWords or processSample
// (output/SampleStage.cpp, steps 1 to 9) for a navigation message of a whole payload, in the same
// operations on the same values (the arithmetic of steps 1 to 3 is the same functions); the state
// lives in locals and goes back to the run at the end.
// A sample is taken only when it is known to be quiet, so a loud one leaves the state untouched.
SampleBatch takeQuietSamples(RunState& run, const ChunkWalk& walk, std::size_t first, bool countFirst) {
  SampleBatch batch;
  const std::size_t n = walk.samples.size();
  if (first >= n || run.clock.firstSamplePending) return batch;

  // What a quiet sample does not change.
  const RunParameters& p = run.params;
  const double egi2utc = run.timeMark.egi2utc;
  const std::int64_t timeMarks = run.timeMark.count;
  const std::int32_t firstDay = run.clock.firstDay;
  const double lastOutputTime = run.stage.lastOutputTime;
  const double lastOutputCurrentTime = run.clock.lastOutputCurrentTime;
  const double threshold = stepThreshold(p.outputInterval);
  const bool midnightCanStop = run.stats.outputCount > 0 && !run.stage.midnightStop.happened;
  const bool columnHeaderPending = run.stage.columnHeaderPending;
  const bool accumulate = p.velocityOutput && p.outputInterval > 0;

  // What it does.
  std::int64_t messages = run.stats.messageCount;
  std::int64_t sub6 = run.stats.countSub6;
  std::int64_t sub16 = run.stats.countSub16;
  std::int64_t sub17 = run.stats.countSub17;
  std::int64_t sub29 = run.stats.countSub29;
  std::int64_t navMessages = run.stats.navMessageCount;
  double navRollover = run.stage.navRollover;
  double tag = run.nav.tag;
  double prevTag = run.nav.prevTag;
  double sampleGpsTime = run.stage.sampleGpsTime;
  double prevSampleGpsTime = run.stage.prevSampleGpsTime;
  double currentTime = run.clock.currentTime;
  double dayOffsetHours = run.clock.dayOffsetHours;
  double thr = run.stage.thr;
  double intHeight = run.stage.intHeight;
  AverageSums sums = run.stage.sums;

  std::size_t i = first;
  for (; i < n; ++i) {
    const ChunkEvent& e = walk.events[i];
    const DecodedSample& d = walk.samples[i];
    if (!d.whole) break;  // a rejected header is never whole
    // 4. A console sample line (the due flag is taken before the decoder counts the message).
    if (navMessages % recordstep::kConsoleLinePeriod == 1) break;

    // 1. Sample time.
    const double nextRollover = rolloverAfter(navRollover, d.tag, tag);
    const double nextGpsTime = (nextRollover + d.tag) + egi2utc;
    const double nextCurrentTime = nextGpsTime * scale::kHoursPerSecond;
    const double nextDayOffset = recordstep::dayOffsetHours(d.day, firstDay);
    double nextThr = nextCurrentTime + nextDayOffset;
    // 2. Vertical channel.
    const double nextHeight = integrateHeight(nextThr, intHeight, timeMarks, nextGpsTime, prevSampleGpsTime,
                                              d.h, d.vel3, p.startTime);
    // 5. to 9.: a sample past the time-advance guard is quiet only when it makes no output step,
    // notes no midnight, gets no column header and lies within the stop time.
    if (!(nextThr - lastOutputTime <= kTimeAdvanceGuard)) {
      const double dt = nextCurrentTime - lastOutputCurrentTime;
      if (dt > threshold && nextThr > lastOutputTime) break;
      if (dt < -kMidnightFallBackHours && midnightCanStop) break;
      if (columnHeaderPending && d.status == kNavigationOnlyStatus) break;
      if (nextThr > p.stopTime) break;
    }

    // Quiet: taken.
    if (i != first || countFirst) {
      messages += e.passed.all;
      sub6 += e.passed.sub6;
      sub16 += e.passed.sub16;
      sub17 += e.passed.sub17;
      sub29 += e.passed.sub29;
    }
    // countMessage of a navigation message, and the decoder's count.
    ++messages;
    if (d.subaddress == kNavigationSubaddress17)
      ++sub17;
    else
      ++sub29;
    ++navMessages;
    navRollover = nextRollover;
    prevTag = tag;
    tag = d.tag;
    sampleGpsTime = nextGpsTime;
    prevSampleGpsTime = nextGpsTime;
    currentTime = nextCurrentTime;
    dayOffsetHours = nextDayOffset;
    thr = nextThr;
    intHeight = nextHeight;
    // 3. The sums for the averages.
    if (accumulate) sums.add(thr, d.vel1, d.vel2, d.vel3, d.acc1, d.acc2, d.acc3);
  }
  if (i == first) return batch;

  // The state the last sample taken leaves.
  const std::size_t last = i - 1;
  const DecodedSample& d = walk.samples[last];
  const StoredWord* record = walk.at(walk.events[last].position);
  run.stats.messageCount = messages;
  run.stats.countSub6 = sub6;
  run.stats.countSub16 = sub16;
  run.stats.countSub17 = sub17;
  run.stats.countSub29 = sub29;
  run.stats.navMessageCount = navMessages;
  run.stage.navRollover = navRollover;
  run.stage.sampleGpsTime = sampleGpsTime;
  run.stage.prevSampleGpsTime = prevSampleGpsTime;
  run.stage.thr = thr;
  run.stage.intHeight = intHeight;
  run.stage.sums = sums;
  run.clock.currentTime = currentTime;
  run.clock.dayOffsetHours = dayOffsetHours;
  run.clock.consoleLineDue = false;  // a sample with a console line is not quiet
  NavSample& s = run.nav;
  std::memcpy(s.words.data(), record + kRecordHeaderWords + kMessageHeaderWords, sizeof s.words);
  s.tag = tag;
  s.prevTag = prevTag;
  s.h = d.h;
  s.vel3 = d.vel3;
  s.status = d.status;
  if (p.velocityOutput) {
    s.vel1 = d.vel1;
    s.vel2 = d.vel2;
    s.acc1 = d.acc1;
    s.acc2 = d.acc2;
    s.acc3 = d.acc3;
  }
  batch.taken = i - first;
  batch.lastRecord = record;
  return batch;
}

}  // namespace vantrix
