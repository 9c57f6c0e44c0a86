// A whole run across midnight: after the GPS time of day falls back no output step comes, the
// sample time keeps rising through the day offset of the PC clock, and the stop test uses it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/FlightLines.h"
#include "support/RecordingBuilder.h"
#include "support/WholeRun.h"

namespace vantrix::testing {
namespace {

// Records 1-7 carry the PC stamp 2008-10-09 23:59:59.000, records 8-12 2008-10-10 00:00:00.000;
// 32 payload words each.
//   1, 2  time marks: tag 0, GPS words 86398 and 86399 x 16384 (86399.0000402 s):
//         egi2utc = 86399.0000402 s.
//   3-7   navigation i = 0..4, tag word 3125 i (0.2000061 i s): time of day
//         86399.0000402 + 0.2000061 i s, thr 23.9997222 + 0.0000556 i h.
//   8     time mark on the next PC day: tag word 15625 (1.0000305 s), GPS word 8192 (0.5 s); the
//         GPS step is negative (no gap line) and the tag rose (no wrap): egi2utc = 0.5 - 1.0000305
//         = -0.5000305 s.
//   9-12  navigation i = 5..8, tag word 3125 i: time of day 0.5, 0.7, 0.9, 1.1 s.
// Navigation payloads: h 100 (121.92 m), vel3 4 x 2^18 (1.2192 m/s), status 0x0080, rest 0.
RecordingBuilder midnightRecording() {
  RecordingBuilder rec;
  PcStamp before;
  before.hour = 23;
  before.minute = 59;
  before.second = 59;
  PcStamp after;
  after.day = 10;
  after.hour = 0;
  auto nav = [&](const PcStamp& t, int i) {
    NavWords w;
    w.tag = static_cast<std::uint16_t>(3125 * i);
    w.h = 100;
    w.vel3 = 4 * 262144;
    rec.message(t, 17, w.words());
  };
  rec.message(before, 8, timeMarkWords(0, 86398 * 16384));
  rec.message(before, 8, timeMarkWords(0, 86399 * 16384));
  for (int i = 0; i <= 4; ++i) nav(before, i);
  rec.message(after, 8, timeMarkWords(15625, 8192));
  for (int i = 5; i <= 8; ++i) nav(after, i);
  return rec;
}

TEST(FlightMidnight, NoOutputStepAfterTheTimeOfDayFallsBack) {
  ScratchDir dir;
  midnightRecording().writeTo(dir.file("midnight.bin"));
  const RunResult r = runVantrix(dir, "midnight.bin\n17, 0.2, 0, 24.0002, F\n");
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  // stepThreshold 0.199 s. lastOutputCurrentTime starts at the PC time of record 3, 23:59:59 =
  // 86399 s; sample 0 is only 0.00004 s later (no step), samples 1-4 are each 0.2 s after the
  // step before: four steps. With two time marks the height restarts at every sample:
  // 121.92 + 1.2192 x 0.2000061 = 122.16.
  EXPECT_EQ(dir.read("vantrix.coo"),
            " 23.9997778   0.0000000    0.0000000    121.9   0.000   0.000    0.000      122.16\r\n"
            " 23.9998333   0.0000000    0.0000000    121.9   0.000   0.000    0.000      122.16\r\n"
            " 23.9998889   0.0000000    0.0000000    121.9   0.000   0.000    0.000      122.16\r\n"
            " 23.9999445   0.0000000    0.0000000    121.9   0.000   0.000    0.000      122.16\r\n");
  // After midnight: record 8's day is 10, and firstDay stayed 9 (five subaddress-17 messages
  // were counted before), so dayOffsetHours = 24 and thr = 24.000139, 24.000194, 24.000250 h:
  // past the guard, but the time of day is below the last step's, so dt < 0: no step. The third
  // (24.000250) is beyond the stop time 24.0002: the run stops; record 12 is never read.

  std::string expected =
      " --- VANTRIX ---\n"
      " data output at: 0.20 sec, EGI file: midnight.bin                        \n";
  const std::string date = dateLine(2008, 10, 9, 9, 17);
  expected += date + listingLine(23, 59, 59, 8, 1);
  expected += date + listingLine(23, 59, 59, 8, 2);
  expected += date + listingLine(23, 59, 59, 17, 3);
  expected += kColumnHeaderLine;
  expected += listingLine(23, 59, 59, 17, 4);
  // The 2nd navigation message: thr 23.999778 h, egi2utc 86399.0.
  expected += " 23.999778   0.00000    0.00000   121.9   0.0   0.0    0.0 nav 000    0  86399.0\n";
  for (int n = 5; n <= 7; ++n) expected += listingLine(23, 59, 59, 17, n);
  expected += listingLine(0, 0, 0, 8, 8);
  for (int n = 9; n <= 11; ++n) expected += listingLine(0, 0, 0, 17, n);
  // Summary. Date and stop time from the last header read (record 11). runDuration: the last
  // sample's time of day, 0.9 s = 0.00025 h, less the PC start 23.999722 h = -23.99947 h;
  // x 60 = -1439.97 min does not fit F7.2. Rate 8 / -23.99947 h / 3600 = -0.00009 Hz rounds to
  // zero and shows without a sign. maxBreak: the first step's 0.2000463 s (from the PC time) is
  // the largest, at the time of day 23.999778 h.
  expected +=
      "\n"
      " Date: 2008 10 10\n"
      " Start pc time  23:59, stop  0: 0, duration:******* min\n"
      " Start GPS time 23:59, nav 23:59\n"
      " Total records read:      11, wanted type read:       8, output:       4\n"
      " No of recs subadr 6,8,16,17,29:        0       3       0       8       0\n"
      " Average logging rate:  0.0 Hz, max time break:    0.20 sec at 23.999778\n";
  EXPECT_EQ(r.out, expected);

  // Standard output and the files are as the rules make them; standard error tells once that the
  // output steps stopped, naming the first sample held back (thr 24.000139 h: time of day
  // 0.5 s) and the time of day of the last step, 86399.0000402 + 4 x 0.2000061 s.
  EXPECT_EQ(r.err,
            "vantrix: warning: GPS time of day passed midnight at sample time 24.0001389 h, after the output "
            "step at time of day 23.9999445 h: no output step comes until the time of day is past that again "
            "(the output interval counts time of day)\n");
}

// Synthetic flights, with and without GPS midnight inside them: the warning comes once when the
// output steps stop at midnight, and names the time of day of the last step, the time of the last
// line of "vantrix.coo" (before midnight the day offset is 0). Samples before the first time mark
// carry the time tag alone, far from the PC time the first step is measured from: no warning.
TEST(FlightMidnight, WarningOnlyWhenTheOutputStepsStopAtMidnight) {
  struct Case {
    const char* synthOptions;
    const char* values;
    bool warned;
  };
  const Case cases[] = {
      {"--duration 300", "17 1.0 0 48 T", false},
      {"--duration 300 --midnight-at 100", "17 1.0 0 48 T", true},
      {"--duration 300 --midnight-at 100 --pc-offset 30", "29 0.5 0 48 F", true},
      {"--duration 300 --midnight-at 250", "17 0 0 23.99 F", false},  // stopped before midnight
  };
  const std::string kPrefix = "vantrix: warning: GPS time of day passed midnight at sample time ";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.synthOptions) + " / " + c.values);
    ScratchDir dir;
    ASSERT_EQ(std::system((std::string("'") + VANTRIX_SYNTH_BINARY + "' " + c.synthOptions + " -o '" +
                           dir.file("flight.bin") + "' 2>/dev/null")
                              .c_str()),
              0);
    const RunResult r = runVantrix(dir, std::string("flight.bin\n") + c.values + "\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    if (!c.warned) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    ASSERT_EQ(r.err.rfind(kPrefix, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "more than one line: " << r.err;
    double sampleTime = 0, lastStep = 0;
    ASSERT_EQ(std::sscanf(r.err.c_str() + kPrefix.size(), "%lf h, after the output step at time of day %lf h",
                          &sampleTime, &lastStep),
              2)
        << r.err;
    EXPECT_GT(sampleTime, 24.0);
    const std::string coordinates = dir.read("vantrix.coo");
    ASSERT_GE(coordinates.size(), 84u);
    EXPECT_EQ(std::stod(coordinates.substr(coordinates.size() - 84, 11)), lastStep);
    EXPECT_LT(lastStep, 24.0);
  }
}

}  // namespace
}  // namespace vantrix::testing
