// The run summary, written from a run state built directly.
#include <gtest/gtest.h>

#include "output/RunSummary.h"
#include "state/RunState.h"
#include "support/StageHarness.h"
#include "text/TextSink.h"

namespace vantrix::testing {
namespace {

// Renders the summary into an in-memory sink and splits it at line feeds. The tests index the
// result: 0 is the blank line, 1 the date, 2 the PC times and duration, 3 the GPS times, 4 and 5
// the counts, 6 the rate and the longest break.
std::vector<std::string> summaryOf(const RunState& run) {
  TextSink console = TextSink::memory(TextSink::LineEnd::Lf);
  writeSummary(run, console);
  return sinkLines(console);
}

// The state of the documented example: a run from 9:58 to 11:03 on 9 October 2008.
RunState exampleRun() {
  RunState run{RunParameters{}};
  run.record.yearSince2000 = 8;
  run.record.month = 10;
  run.record.day = 9;
  run.record.hour = 11;
  run.record.minute = 3;
  // In hours. The duration is taken from this value, while the printed stop time comes from the
  // record's hour and minute, so the two must be kept in step by hand: 0.048 h is 2.88 min, shown
  // as minute 3.
  run.clock.currentTime = 11.048;
  RunStatistics& s = run.stats;
  s.startPcTime = 9.97;
  s.startPcHour = 9;
  s.startPcMinute = 58;
  s.startGpsHour = 9;
  s.startGpsMinute = 58;
  s.navStartHour = 10;
  s.navStartMinute = 2;
  // The counters are printed as they stand and need not add up: the five subaddress counts here
  // come to 200891, well below this total.
  s.messageCount = 1234567;
  s.navMessageCount = 194040;
  s.outputCount = 3881;
  s.countSub6 = 2000;
  s.countSub8 = 3880;
  s.countSub16 = 970;
  s.countSub17 = 194040;
  s.countSub29 = 1;
  s.maxBreak = 0.000556;
  s.maxBreakTime = 10.512345;
  return run;
}

TEST(RunSummary, DocumentedExample) {
  // Duration (11.048 - 9.97) h x 60 = 64.68 min; rate 194040 / 1.078 h / 3600 = 50.0 Hz;
  // break 0.000556 h x 3600 = 2.0016 s.
  const std::vector<std::string> expected = {
      "",
      " Date: 2008 10  9",
      " Start pc time   9:58, stop 11: 3, duration:  64.68 min",
      " Start GPS time  9:58, nav 10: 2",
      " Total records read: 1234567, wanted type read:  194040, output:    3881",
      " No of recs subadr 6,8,16,17,29:     2000    3880     970  194040       1",
      " Average logging rate: 50.0 Hz, max time break:    2.00 sec at 10.512345",
  };
  EXPECT_EQ(summaryOf(exampleRun()), expected);
}

TEST(RunSummary, NoGoodRecordHeaderLeavesEveryStartValue) {
  // Duration 0 - 0 = 0 with no navigation message: 0/0, the not-a-number with its sign set.
  const std::vector<std::string> expected = {
      "",
      " Date: 2000  0  0",
      " Start pc time   0: 0, stop  0: 0, duration:   0.00 min",
      " Start GPS time  0: 0, nav  0: 0",
      " Total records read:       0, wanted type read:       0, output:       0",
      " No of recs subadr 6,8,16,17,29:        0       0       0       0       0",
      " Average logging rate:-NaN  Hz, max time break:    0.00 sec at  0.000000",
  };
  EXPECT_EQ(summaryOf(RunState{RunParameters{}}), expected);
}

// Numbers stand at the right of the five-column rate field, Inf and NaN at its left with blanks
// after them.
TEST(RunSummary, RateFieldFollowsTheRunDuration) {
  struct Case {
    double currentTime, startPcTime;
    std::int64_t navMessages;
    const char* rate;  // columns 23-27
  };
  const Case cases[] = {
      {10.0, 10.0, 5, "Inf  "},     // 5 / 0
      {10.0, 10.0, 0, "-NaN "},     // 0 / 0
      {9.0, 10.0, 36000, "-10.0"},  // 36000 / -1 h / 3600
      {10.5, 10.0, 1, "  0.0"},     // 1 message in half an hour
      // (1 / d) x (1/3600) is the double just below 0.15 and shows 0.1; dividing by
      // d x 3600 instead would give 0.15000000000000002 and show 0.2.
      {0.0018518518518518517, 0.0, 1, "  0.1"},
  };
  for (const auto& c : cases) {
    RunState run{RunParameters{}};
    run.clock.currentTime = c.currentTime;
    run.stats.startPcTime = c.startPcTime;
    // The rate is formed from this count alone; the subaddress 17 counter stays 0 here, though in
    // the example run both hold 194040.
    run.stats.navMessageCount = c.navMessages;
    const auto lines = summaryOf(run);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[6].substr(22, 5), c.rate) << c.navMessages;
    // The text after the field must begin at the same column whatever the rate shows.
    EXPECT_EQ(lines[6].substr(27, 20), " Hz, max time break:");
  }
}

TEST(RunSummary, YearByteReadAsSignedGoesBefore2000) {
  RunState run = exampleRun();
  // 2000 - 56 gives 1944; an unsigned reading would give 2200.
  run.record.yearSince2000 = static_cast<std::int8_t>(-56);  // a stored byte of 200
  EXPECT_EQ(summaryOf(run)[1], " Date: 1944 10  9");
}

TEST(RunSummary, TooWideHoursAndDurationShowAsterisks) {
  RunState run = exampleRun();
  // Hours and minutes have two columns and a minus sign takes one of them: 100, -10 and 123
  // overflow, -5 just fits. Only the overflowing field turns to asterisks, its neighbours keep
  // their values.
  run.stats.startPcHour = 100;
  run.record.hour = -10;
  run.stats.startGpsHour = 123;
  run.stats.navStartMinute = -5;
  run.clock.currentTime = 200.0;
  run.stats.startPcTime = 33.3;  // 166.7 h = 10002 min
  const auto lines = summaryOf(run);
  EXPECT_EQ(lines[2], " Start pc time  **:58, stop **: 3, duration:******* min");
  EXPECT_EQ(lines[3], " Start GPS time **:58, nav 10:-5");
}

TEST(RunSummary, DurationJustBelowTenThousandMinutesFits) {
  RunState run = exampleRun();
  // 9999.99 fills all seven columns of the duration, which start at offset 44; 10000.00 would need
  // eight.
  run.clock.currentTime = 166.6665;  // x 60 = 9999.990000000002
  run.stats.startPcTime = 0.0;
  EXPECT_EQ(summaryOf(run)[2].substr(44, 7), "9999.99");
}

}  // namespace
}  // namespace vantrix::testing
