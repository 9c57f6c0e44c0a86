// The sample stage with RunOutputs::fileLines off (what vantrix-report reads the recording with):
// no line reaches the three files, and everything else (the console, the observer's calls, the
// run's state) is what the stage with its lines gives.
#include <gtest/gtest.h>

#include <vector>

#include "support/StageHarness.h"

namespace vantrix::testing {
namespace {

struct Seen {
  double sampleTime;
  bool navigation;
  std::int64_t outputCount;
  double intHeight, vel3Rate, thr;
  bool operator==(const Seen&) const = default;
};

class Recorder final : public SampleObserver {
 public:
  void sampleHandled(const RunState& run, double sampleTime, bool navigationMessage) override {
    seen.push_back({sampleTime, navigationMessage, run.stats.outputCount, run.stage.intHeight,
                    run.stage.vel3Rate, run.stage.thr});
  }
  std::vector<Seen> seen;
};

RunParameters params(double interval, double start) {
  RunParameters p;
  p.wantedSubaddress = 17;
  p.outputInterval = interval;
  p.startTime = start;
  p.stopTime = 48.0;
  p.velocityOutput = true;
  return p;
}

// Samples 0.36 s apart with a repeat (dropped at the time-advance guard), other wanted messages
// between them and console lines now and then; the vertical channel integrates.
void drive(StageHarness& h) {
  h.run.timeMark.count = 3;
  h.run.clock.lastOutputCurrentTime = hoursOf(35999.0);
  const double times[] = {36000.0,  36000.36, 36000.36, 36000.72, 36001.08, 36001.44,
                          36001.80, 36002.16, 36002.52, 36002.88, 36003.24, 36003.60};
  for (std::size_t i = 0; i < std::size(times); ++i) {
    NavSample& s = h.run.nav;
    s.h = 100.0 + static_cast<double>(i);
    s.vel3 = 0.5 * static_cast<double>(i);
    s.vel1 = s.acc3 = static_cast<double>(i % 3);
    h.run.clock.consoleLineDue = i % 5 == 0;
    const SampleSource source = i % 4 == 3 ? SampleSource::OtherWanted : SampleSource::Navigation;
    ASSERT_TRUE(h.sampleAt(times[i], source));
  }
}

TEST(ObserverOnly, WritesNoFileLineAndLeavesConsoleObserverAndStateAsWithLines) {
  struct Case {
    double interval, startSeconds;
  };
  // Every sample a step; averaged steps of 1 s; a start time that holds back the first lines.
  const Case cases[] = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 36001.0}, {1.0, 36001.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.interval << " s from " << c.startSeconds);
    const RunParameters p = params(c.interval, c.startSeconds > 0 ? hoursOf(c.startSeconds) : 0.0);
    StageHarness withLines(p), without(p);
    Recorder a, b;
    withLines.out.observer = &a;
    without.out.observer = &b;
    without.out.fileLines = false;
    drive(withLines);
    drive(without);
    EXPECT_FALSE(withLines.coordinateLines().empty());
    EXPECT_FALSE(withLines.verticalLines().empty());
    EXPECT_TRUE(without.coordinates.text().empty());
    EXPECT_TRUE(without.velocity.text().empty());
    EXPECT_TRUE(without.verticalTest.text().empty());
    EXPECT_EQ(without.console.text(), withLines.console.text());
    EXPECT_FALSE(withLines.console.text().empty());
    EXPECT_EQ(b.seen, a.seen);
    EXPECT_EQ(without.run.stage.prevVel3, withLines.run.stage.prevVel3);
    EXPECT_EQ(without.run.stage.lastOutputTime, withLines.run.stage.lastOutputTime);
    EXPECT_EQ(without.run.stats.maxBreak, withLines.run.stats.maxBreak);
    EXPECT_EQ(without.run.stage.sums.sumCount, withLines.run.stage.sums.sumCount);
  }
}

}  // namespace
}  // namespace vantrix::testing
