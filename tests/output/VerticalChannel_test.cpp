// The vertical channel of the sample stage: height integration from the second time mark on,
// the day corrections of the integration step and the 36-hour fold of the sample time.
#include <gtest/gtest.h>

#include "support/StageHarness.h"

namespace vantrix::testing {
namespace {

RunParameters params() {
  RunParameters p;
  p.wantedSubaddress = 17;
  p.stopTime = 100.0;
  return p;
}

TEST(VerticalChannel, IntegratesOnlyFromTheSecondTimeMark) {
  struct Case {
    std::int64_t timeMarks;
    double intHeight;  // after one sample 1 s after the last, h 100, vel3 2, intHeight 5 before
  };
  const Case cases[] = {
      {0, 5.0},               // no vertical channel: kept
      {1, 5.0},  {2, 102.0},  // restarts from h at every sample, then one step: 100 + 2 x 1
      {3, 7.0},               // 5 + 2 x 1
      {40, 7.0},
  };
  for (const auto& c : cases) {
    StageHarness h(params());
    h.run.timeMark.count = c.timeMarks;
    h.run.stage.prevSampleGpsTime = 36000.0;
    h.run.stage.intHeight = 5.0;
    h.run.nav.h = 100.0;
    h.run.nav.vel3 = 2.0;
    h.sampleAt(36001.0);
    EXPECT_EQ(h.run.stage.intHeight, c.intHeight) << c.timeMarks;
    EXPECT_EQ(h.run.stage.prevSampleGpsTime, 36001.0) << "follows every sample";
  }
}

TEST(VerticalChannel, PreviousSampleTimeFromBeforeTheSecondTimeMarkCounts) {
  StageHarness h(params());
  h.run.nav.h = 100.0;
  h.run.nav.vel3 = 0.5;
  h.run.timeMark.count = 1;
  h.sampleAt(36000.0);  // no integration, but the time is kept
  EXPECT_EQ(h.run.stage.intHeight, 0.0);
  h.run.timeMark.count = 3;
  h.sampleAt(36004.0);  // 0 + 0.5 x 4: the previous time is positive, so no restart from h
  EXPECT_EQ(h.run.stage.intHeight, 2.0);
}

TEST(VerticalChannel, NoPreviousSampleTimeOrBeforeTheStartTimeTakesTheMeasuredHeight) {
  struct Case {
    double prevSampleGpsTime, startTime;
    double intHeight;
  };
  const Case cases[] = {
      {0.0, 0.0, 100.0},                   // no sample before
      {-1.0, 0.0, 100.0},                  // not positive
      {36000.0, hoursOf(36001.5), 100.0},  // thr < startTime
      {36000.0, hoursOf(36001.0), 7.0},    // thr == startTime integrates: 5 + 2 x 1
  };
  for (const auto& c : cases) {
    RunParameters p = params();
    p.startTime = c.startTime;
    StageHarness h(p);
    h.run.timeMark.count = 3;
    h.run.stage.prevSampleGpsTime = c.prevSampleGpsTime;
    h.run.stage.intHeight = 5.0;
    h.run.nav.h = 100.0;
    h.run.nav.vel3 = 2.0;
    h.sampleAt(36001.0);
    EXPECT_EQ(h.run.stage.intHeight, c.intHeight) << c.prevSampleGpsTime << " " << c.startTime;
  }
}

TEST(VerticalChannel, StepIsCorrectedOnlyBeyondADay) {
  struct Case {
    double previous, current;
    double step;  // d, seen as the change of intHeight at vel3 = 1
  };
  const Case cases[] = {
      {100.0, 86600.0, 100.0},    // 86500 > 86400: less a day
      {100.0, 86500.0, 86400.0},  // exactly a day: kept
      {86500.0, 50.0, -50.0},     // -86450 < -86400: plus a day
      {86400.5, 0.5, -86400.0},   // exactly minus a day: kept
      {86399.0, 0.5, -86398.5},   // midnight: neither correction applies
      {0.5, 172810.5, 86410.0},   // two days ahead: one day taken off, once
      {172810.5, 0.5, -86410.0},  // two days back: one day added, once
  };
  for (const auto& c : cases) {
    StageHarness h(params());
    h.run.timeMark.count = 3;
    h.run.stage.prevSampleGpsTime = c.previous;
    h.run.nav.vel3 = 1.0;
    h.sampleAt(c.current);
    EXPECT_EQ(h.run.stage.intHeight, c.step) << c.previous << " -> " << c.current;
  }
}

TEST(VerticalChannel, SampleTimeBeyond36HoursFoldsBackOnceFromTheSecondTimeMark) {
  struct Case {
    std::int64_t timeMarks;
    double dayOffsetHours, seconds;
    double thr;
  };
  const Case cases[] = {
      {2, 24.0, 46800.0, hoursOf(46800.0) + 24.0 - 24.0},  // 37 h -> 13 h
      {1, 24.0, 46800.0, hoursOf(46800.0) + 24.0},         // one time mark: 37 h stays
      {3, 24.0, 39600.0, hoursOf(39600.0) + 24.0},         // 35 h: no fold
      {3, 12.0, 86400.0, hoursOf(86400.0) + 12.0},         // exactly 36 h: no fold
      {3, 48.0, 46800.0, hoursOf(46800.0) + 48.0 - 24.0},  // 61 h -> 37 h, not further
  };
  for (const auto& c : cases) {
    StageHarness h(params());
    h.run.timeMark.count = c.timeMarks;
    h.run.clock.dayOffsetHours = c.dayOffsetHours;
    h.sampleAt(c.seconds);
    EXPECT_EQ(h.run.stage.thr, c.thr) << c.timeMarks << " " << c.seconds;
    EXPECT_EQ(h.run.clock.currentTime, hoursOf(c.seconds)) << "time of day without the offset";
  }
}

TEST(VerticalChannel, TestLineSubtractsTheSinglePrecisionGravity) {
  RunParameters p = params();
  p.velocityOutput = true;
  StageHarness h(p);
  // 9.8200498 - 9.819999694824219 = 0.0000501 shows 0.0001; the double 9.82 would leave
  // 0.0000498 and show 0.0000.
  h.run.nav.acc3 = 9.8200498;
  h.sampleAt(36000.0);
  ASSERT_EQ(h.verticalLines().size(), 1u);
  EXPECT_EQ(h.verticalLines()[0].substr(48, 9), "   0.0001");
}

}  // namespace
}  // namespace vantrix::testing
