// Decimation, averaging, the start and stop times and the time-advance guard of the sample stage.
// Samples are placed directly at a GPS time of day (StageHarness::sampleAt); 36000 s is 10 h.
#include <gtest/gtest.h>

#include "support/StageHarness.h"

namespace vantrix::testing {
namespace {

RunParameters params(double interval, double start, double stop, bool velocities) {
  RunParameters p;
  p.wantedSubaddress = 17;
  p.outputInterval = interval;
  p.startTime = start;
  p.stopTime = stop;
  p.velocityOutput = velocities;
  return p;
}

// As the record stream leaves it before the first sample: the PC time of the sample's record.
void pcTimeBeforeFirstSample(StageHarness& h, double seconds) {
  h.run.clock.lastOutputCurrentTime = hoursOf(seconds);
}

TEST(Decimation, ZeroOrNegativeIntervalStepsAtEveryGuardedSampleWithoutSums) {
  struct Case {
    double interval;
    const char* rates[3];  // vel3Rate on the three vertical test lines
  };
  // vel3 is 1, 2, 4 m/s. Interval 0: the rate is 0. Interval -0.5: (1-0)/-0.5, (2-1)/-0.5,
  // (4-2)/-0.5.
  const Case cases[] = {{0.0, {"   0.0000", "   0.0000", "   0.0000"}},
                        {-0.5, {"  -2.0000", "  -2.0000", "  -4.0000"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    StageHarness h(params(c.interval, 0.0, 48.0, true));
    pcTimeBeforeFirstSample(h, 36000.0);
    h.run.nav.h = 50.25;
    const double times[] = {36000.36, 36000.72, 36001.08};  // 10.0001, 10.0002, 10.0003 h
    const double vel3[] = {1.0, 2.0, 4.0};
    for (int i = 0; i < 3; ++i) {
      h.run.nav.vel3 = vel3[i];
      h.run.nav.vel1 = vel3[i];
      EXPECT_TRUE(h.sampleAt(times[i]));
      EXPECT_EQ(h.run.stage.sums.sumCount, 0);
      EXPECT_EQ(h.run.stage.sums.sumVel1, 0.0);
    }
    EXPECT_EQ(h.run.stats.outputCount, 3);
    EXPECT_EQ(h.coordinateLines().size(), 3u);
    const auto vel = h.velocityLines();
    ASSERT_EQ(vel.size(), 3u);
    // Nothing averaged: each velocity line carries its own sample's time and vel1.
    EXPECT_EQ(vel[1].substr(0, 24), " 10.0002000      2.00000");
    const auto test = h.verticalLines();
    ASSERT_EQ(test.size(), 3u);
    // thr F10.7, h F13.5, intHeight F13.5 (0: fewer than two time marks), vel3 F11.5,
    // acc3 - 9.82 F9.4, vel3Rate F9.4; the line ends after the sixth field.
    EXPECT_EQ(test[0], std::string(" 10.0001000     50.25000      0.00000    1.00000  -9.8200") + c.rates[0]);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(test[i].size(), 66u);
      EXPECT_EQ(test[i].substr(57), c.rates[i]) << i;
    }
  }
}

TEST(Decimation, VerticalTestFileLineEndsAfterItsSixthFieldWithCrLf) {
  StageHarness h(params(0.0, 0.0, 48.0, true));
  h.run.nav.vel3 = 1.0;
  h.sampleAt(36000.36);
  const std::string text = h.verticalTest.text();
  ASSERT_EQ(text.size(), 68u);
  EXPECT_EQ(text.substr(57), "   0.0000\r\n");
}

TEST(Decimation, SamplesUpToTheStartTimeAreStepsWithoutLinesAndTheHeightFollowsH) {
  // Interval 2 s, samples 2 s apart (each an output step), start time at the second sample.
  StageHarness h(params(2.0, hoursOf(36002.0), 48.0, true));
  h.run.timeMark.count = 3;             // the vertical channel integrates
  pcTimeBeforeFirstSample(h, 35996.4);  // 0.001 h before the first sample
  NavSample& s = h.run.nav;
  s.vel3 = 2.0;
  setLatitude(s, 12.5);
  setLongitude(s, -7.25);
  setAttitude(s, -2.25, 1.5, -0.5);  // roll, pitch, heading: -2.25227, 1.49968, -0.49989

  s.h = 100.0;
  s.vel1 = 1.0;
  h.sampleAt(36000.0);  // thr < start: intHeight := h
  EXPECT_EQ(h.run.stage.intHeight, 100.0);
  EXPECT_EQ(h.run.clock.lastOutputCurrentTime, hoursOf(36000.0));

  s.h = 200.0;
  s.vel1 = 2.0;
  h.sampleAt(36002.0);  // thr == start: integrates, 100 + 2 m/s x 2 s, but writes no line
  EXPECT_EQ(h.run.stage.intHeight, 104.0);
  EXPECT_EQ(h.run.clock.lastOutputCurrentTime, hoursOf(36002.0));
  EXPECT_EQ(h.run.stats.outputCount, 2);
  EXPECT_TRUE(h.coordinateLines().empty());
  EXPECT_TRUE(h.velocityLines().empty());
  EXPECT_TRUE(h.verticalLines().empty());
  EXPECT_EQ(h.run.stage.sums.sumCount, 0) << "reset at the step even without a line";

  s.h = 300.0;
  s.vel1 = 4.0;
  h.sampleAt(36004.0);  // 104 + 4 = 108
  EXPECT_EQ(h.run.stats.outputCount, 3);
  // thr 10.0011111 h | lat F12.7 | lon F13.7 | h F9.1 | pitch, roll F8.3 | hdg F9.3 | 1X |
  // intHeight F11.2
  EXPECT_EQ(h.coordinateLines(),
            std::vector<std::string>{" 10.0011111  12.5000000   -7.2500000    300.0   1.500  -2.252"
                                     "   -0.500      108.00"});
  // The sums were reset at the two earlier steps: vel1 is this sample's 4, not an average.
  const auto vel = h.velocityLines();
  ASSERT_EQ(vel.size(), 1u);
  EXPECT_EQ(vel[0].substr(0, 24), " 10.0011111      4.00000");
  // The first vertical test line: prevVel3 is still 0, so vel3Rate = 2 / 2 s = 1.
  EXPECT_EQ(h.verticalLines(),
            std::vector<std::string>{" 10.0011111    300.00000    108.00000    2.00000  -9.8200   1.0000"});
}

TEST(Decimation, RunStopsAfterTheFirstGuardedSampleBeyondTheStopTime) {
  StageHarness h(params(0.0, 0.0, hoursOf(36000.36), false));
  h.run.clock.consoleLineDue = true;
  EXPECT_TRUE(h.sampleAt(36000.0));
  EXPECT_TRUE(h.sampleAt(36000.36)) << "thr equal to the stop time goes on";
  // 1 ms later: beyond the stop time but dropped at the guard, so not tested against it.
  EXPECT_TRUE(h.sampleAt(36000.361));
  EXPECT_EQ(h.run.stats.outputCount, 2);
  // Beyond the stop time and guarded: its console line and its output step, then the stop.
  EXPECT_FALSE(h.sampleAt(36000.72));
  EXPECT_EQ(h.run.stats.outputCount, 3);
  const auto coo = h.coordinateLines();
  ASSERT_EQ(coo.size(), 3u);
  EXPECT_EQ(coo[2].substr(0, 11), " 10.0002000");
  const auto console = h.consoleLines();
  ASSERT_EQ(console.size(), 4u);
  EXPECT_EQ(console[3].substr(0, 10), " 10.000200");
}

TEST(Decimation, SampleBeyondTheStopTimeStopsEvenWhenItIsNoOutputStep) {
  StageHarness h(params(1.0, 0.0, hoursOf(36000.2), false));
  pcTimeBeforeFirstSample(h, 35999.0);
  EXPECT_TRUE(h.sampleAt(36000.0));
  EXPECT_FALSE(h.sampleAt(36000.5));  // 0.5 s after the last step: no step, but the stop
  EXPECT_EQ(h.run.stats.outputCount, 1);
  EXPECT_EQ(h.coordinateLines().size(), 1u);
}

TEST(TimeAdvanceGuard, ThresholdIsTheSinglePrecisionMicroHour) {
  // thr is 3.6 s = 0.001 h; small enough for the differences below to come out as chosen.
  constexpr double kGuard = 9.999999974752427e-07;
  const double thr = hoursOf(3.6);
  struct Case {
    double advance;  // thr - lastOutputTime, hours
    bool step;
  };
  const Case cases[] = {
      {kGuard, false},                  // exactly the guard: dropped
      {(kGuard + 1.0e-6) / 2.0, true},  // above the guard, below the double 1e-6
      {0.0, false},                     // a repeated sample
      {-0.5, false},                    // time running backwards
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.advance);
    StageHarness h(params(0.0, 0.0, 0.0, false));
    h.run.stage.lastOutputTime = thr - c.advance;
    const double advance = thr - h.run.stage.lastOutputTime;
    ASSERT_EQ(advance > kGuard, c.step);
    ASSERT_LT(advance, 1.0e-6);
    if (!c.step) {
      ASSERT_EQ(advance, c.advance);
    }
    h.run.nav.status = 0x0080;
    // A dropped sample beyond the stop time goes on, and takes no step, header or start time.
    EXPECT_EQ(h.sampleAt(3.6), !c.step);
    EXPECT_EQ(h.run.stats.outputCount, c.step ? 1 : 0);
    EXPECT_EQ(h.run.stage.columnHeaderPending, !c.step);
    EXPECT_EQ(h.run.clock.firstSamplePending, !c.step);
  }
}

TEST(Decimation, StepNeedsMoreThanTheThreshold) {
  StageHarness h(params(1.0, 0.0, 48.0, false));
  // 2 s of time of day keeps the difference exact. dt exactly the threshold: no step; the
  // guard passes (thr is far past lastOutputTime).
  const double now = hoursOf(2.0);
  h.run.clock.lastOutputCurrentTime = now - stepThreshold(h.run.params.outputInterval);
  ASSERT_EQ(now - h.run.clock.lastOutputCurrentTime, stepThreshold(h.run.params.outputInterval));
  h.sampleAt(2.0);
  EXPECT_EQ(h.run.stats.outputCount, 0);
}

TEST(Decimation, NoStepAfterTheTimeOfDayPassesMidnightAndTheHeightJumps) {
  StageHarness h(params(1.0, 0.0, 48.0, false));
  h.run.timeMark.count = 3;
  pcTimeBeforeFirstSample(h, 86397.0);
  NavSample& s = h.run.nav;
  s.h = 10.0;
  s.vel3 = 0.5;
  h.sampleAt(86398.0);  // first integration sample: intHeight := h
  h.sampleAt(86399.0);  // 10 + 0.5 x 1
  EXPECT_EQ(h.run.stats.outputCount, 2);
  EXPECT_EQ(h.run.stage.intHeight, 10.5);

  // The next day: dayOffsetHours 24 keeps thr rising, but the time of day fell back.
  h.run.clock.dayOffsetHours = 24.0;
  h.sampleAt(0.5);
  // d = 0.5 - 86399 = -86398.5 s, within +-86400: no correction; 10.5 + 0.5 x -86398.5.
  EXPECT_EQ(h.run.stage.intHeight, -43188.75);
  h.sampleAt(1.5);
  h.sampleAt(2.5);
  EXPECT_EQ(h.run.stats.outputCount, 2) << "dt is negative: no output step";
  EXPECT_EQ(h.coordinateLines().size(), 2u);
  EXPECT_EQ(h.run.clock.lastOutputCurrentTime, hoursOf(86399.0));
  EXPECT_EQ(h.run.stage.thr, hoursOf(2.5) + 24.0);
}

TEST(Averaging, VelocityAndTestLinesCarryAveragesTheCoordinatesLineTheSample) {
  StageHarness h(params(1.0, 0.0, 48.0, true));
  pcTimeBeforeFirstSample(h, 35999.0);
  NavSample& s = h.run.nav;
  setAngle(s, navword::kHeading, 0.5);  // heading 0.49989
  setAngle(s, navword::kAng9, 10.0);    // ang9 9.99786
  s.vel3 = 10.0;
  h.sampleAt(36000.0);  // 1 s after the PC time: a step, averaged over itself
  ASSERT_EQ(h.run.stats.outputCount, 1);

  struct Sample {
    double time, lat, vel1, vel2, vel3, acc1, acc2, acc3;
  };
  const Sample samples[] = {
      {36000.25, 1.0, 1.0, -1.0, 1.0, 0.5, 0.0, 9.0},
      {36000.5, 2.0, 2.0, -1.0, 1.0, 0.5, 0.0, 10.0},
      {36000.75, 3.0, 3.0, -1.0, 2.0, 1.0, 0.0, 11.0},
      {36001.0, 4.0, 6.0, -1.0, 4.0, 2.0, 4.0, 12.0},  // 1 s after the last step: the next step
  };
  for (const auto& x : samples) {
    setLatitude(s, x.lat);
    s.vel1 = x.vel1;
    s.vel2 = x.vel2;
    s.vel3 = x.vel3;
    s.acc1 = x.acc1;
    s.acc2 = x.acc2;
    s.acc3 = x.acc3;
    h.sampleAt(x.time);
  }
  EXPECT_EQ(h.run.stats.outputCount, 2);
  const double meanThr =
      (((hoursOf(36000.25) + hoursOf(36000.5)) + hoursOf(36000.75)) + hoursOf(36001.0)) / 4.0;
  EXPECT_EQ(h.run.stage.lastOutputTime, meanThr);
  EXPECT_EQ(h.run.stage.thr, meanThr);
  EXPECT_EQ(s.vel3, 2.0) << "the sample's velocities are replaced by the averages";
  EXPECT_EQ(s.acc3, 10.5);
  EXPECT_EQ(h.run.stage.sums.sumCount, 0);
  EXPECT_EQ(h.run.stage.sums.sumThr, 0.0);

  // Coordinates: the current sample's thr (10.0002778 h) and lat 4.
  const auto coo = h.coordinateLines();
  ASSERT_EQ(coo.size(), 2u);
  EXPECT_EQ(coo[1], " 10.0002778   4.0000000    0.0000000      0.0   0.000   0.000    0.500        0.00");
  // Velocity: mean thr 36000.625 s = 10.0001736 h; vel1 (1+2+3+6)/4, vel2 -1, vel3 (1+1+2+4)/4,
  // acc1 (0.5+0.5+1+2)/4, acc2 4/4, acc3 (9+10+11+12)/4; ang9 - hdg = 9.99786 - 0.49989.
  const auto vel = h.velocityLines();
  ASSERT_EQ(vel.size(), 2u);
  EXPECT_EQ(vel[1], " 10.0001736      3.00000     -1.00000    2.00000   1.0000   1.0000  10.5000    9.50");
  EXPECT_EQ(vel[1].size(), 83u);
  // Test line: mean thr, h 0, intHeight 0, mean vel3 2, 10.5 - 9.82 = 0.68, and
  // vel3Rate = (2 - 10) / 1 s against the first step's vel3 of 10.
  const auto test = h.verticalLines();
  ASSERT_EQ(test.size(), 2u);
  EXPECT_EQ(test[0].substr(57), "  10.0000") << "first line: 10 / 1 s";
  EXPECT_EQ(test[1], " 10.0001736      0.00000      0.00000    2.00000   0.6800  -8.0000");
}

TEST(Averaging, OnlyDecodedNavigationSamplesAreSummed) {
  StageHarness h(params(1.0, 0.0, 48.0, true));
  pcTimeBeforeFirstSample(h, 36000.0);
  h.run.nav.vel1 = 3.0;
  h.sampleAt(36000.25);
  h.sampleAt(36000.5, SampleSource::OtherWanted);
  EXPECT_EQ(h.run.stats.outputCount, 0);
  EXPECT_EQ(h.run.stage.sums.sumCount, 1);
  EXPECT_EQ(h.run.stage.sums.sumVel1, 3.0);
  EXPECT_EQ(h.run.stage.sums.sumThr, hoursOf(36000.25));
}

TEST(Averaging, WithoutVelocitiesOnlyCoordinatesAreWrittenAndNothingIsSummed) {
  StageHarness h(params(1.0, 0.0, 48.0, false));  // the two velocity sinks are absent
  pcTimeBeforeFirstSample(h, 35999.0);
  h.run.nav.vel1 = 3.0;
  for (double t = 36000.0; t < 36003.0; t += 0.5) h.sampleAt(t);
  EXPECT_EQ(h.run.stats.outputCount, 3);
  EXPECT_EQ(h.coordinateLines().size(), 3u);
  EXPECT_EQ(h.run.stage.sums.sumCount, 0);
  EXPECT_EQ(h.run.stage.sums.sumThr, 0.0);
  EXPECT_EQ(h.run.stage.sums.sumVel1, 0.0);
}

TEST(MaxBreak, FirstOfEqualLargestStepsStays) {
  StageHarness h(params(0.0, 0.0, 48.0, false));
  pcTimeBeforeFirstSample(h, 36000.0);
  h.run.clock.dayOffsetHours = 24.0;  // the break time is the time of day, not thr
  h.sampleAt(36001.0);                // dt 1 s (from the PC time)
  h.sampleAt(36003.0);                // 2 s
  h.sampleAt(36005.0);                // 2 s again, the same double
  h.sampleAt(36006.0);                // 1 s
  const double twoSeconds = hoursOf(36003.0) - hoursOf(36001.0);
  ASSERT_EQ(hoursOf(36005.0) - hoursOf(36003.0), twoSeconds);
  EXPECT_EQ(h.run.stats.maxBreak, twoSeconds);
  EXPECT_EQ(h.run.stats.maxBreakTime, hoursOf(36003.0));
}

TEST(MaxBreak, FirstStepCountsTheWaitForGpsTimeToPassThePcClock) {
  StageHarness h(params(1.0, 0.0, 48.0, false));
  pcTimeBeforeFirstSample(h, 36010.0);  // PC clock 10 s ahead of GPS time
  for (double t = 36000.0; t <= 36011.0; t += 0.5) h.sampleAt(t);
  // The first step is the first sample more than 0.999 s past the PC time: 36011.
  EXPECT_EQ(h.run.stats.outputCount, 1);
  EXPECT_EQ(h.run.stats.maxBreak, hoursOf(36011.0) - hoursOf(36010.0));
  EXPECT_EQ(h.run.stats.maxBreakTime, hoursOf(36011.0));
}

TEST(StartTimes, FirstGuardedSampleSetsTheGpsStart) {
  StageHarness h(params(0.0, 0.0, 48.0, false));
  h.sampleAt(35910.0);  // 9.975 h: 9:58
  h.sampleAt(36000.0);
  EXPECT_FALSE(h.run.clock.firstSamplePending);
  EXPECT_EQ(h.run.stats.startGpsHour, 9);
  EXPECT_EQ(h.run.stats.startGpsMinute, 58);
}

TEST(StartTimes, HeaderStartAndStopTestUseTheAveragedThr) {
  // Interval 2 s; the step at 11:00:00 averages 10:59:58.5 .. 11:00:00.0 to 10:59:59.25.
  StageHarness h(params(2.0, 0.0, hoursOf(39599.5), true));
  pcTimeBeforeFirstSample(h, 39596.0);
  h.run.nav.status = 0x0081;
  EXPECT_TRUE(h.sampleAt(39598.0));  // a step of itself, 10:59:58
  for (double t : {39598.5, 39599.0, 39599.5}) EXPECT_TRUE(h.sampleAt(t));
  h.run.nav.status = 0x0080;
  // The current thr (11.0 h) lies beyond the stop time, the average (10.99979 h) does not.
  EXPECT_TRUE(h.sampleAt(39600.0));
  EXPECT_EQ(h.run.stats.outputCount, 2);
  EXPECT_EQ(h.run.stats.navStartHour, 10);
  EXPECT_EQ(h.run.stats.navStartMinute, 59);
  EXPECT_EQ(h.run.stats.startGpsHour, 10);
  EXPECT_EQ(h.run.stats.startGpsMinute, 59);
}

}  // namespace
}  // namespace vantrix::testing
