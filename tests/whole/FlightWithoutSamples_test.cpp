// Whole runs whose summary has no sample time to end on: a recording with no good record header,
// and one whose last record follows the only sample at the same PC time.
#include <gtest/gtest.h>

#include <string>

#include "support/FlightLines.h"
#include "support/RecordingBuilder.h"
#include "support/WholeRun.h"

namespace vantrix::testing {
namespace {

TEST(FlightWithoutSamples, NoGoodRecordHeader) {
  ScratchDir dir;
  // 20 words without a sync word; word 10 holds the bytes 5, 7 (day 5, hour 7).
  RecordingBuilder rec;
  rec.zeros(9).bytes(5, 7).zeros(10);
  rec.writeTo(dir.file("noise.bin"));
  const RunResult r = runVantrix(dir, "noise.bin\n17, 1.0, 0, 24, T\n");
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  // The header of words 1-12 is rejected (irec 12, both sync words 0); the scan finds no sync
  // word up to the end. The rejected header still set day and hour, which the summary shows;
  // everything else keeps its start value: year 2000 + 0, month 0, the PC start 0: 0, duration
  // 0 - 0 = 0 min, and the rate 0/0, the not-a-number with its sign bit set.
  EXPECT_EQ(r.out,
            " --- VANTRIX ---\n"
            " data output at: 1.00 sec, EGI file: noise.bin                           \n"
            " *** rechdr not ok, irec= 12 , hdr= 0 0\n"
            "\n"
            " Date: 2000  0  5\n"
            " Start pc time   0: 0, stop  7: 0, duration:   0.00 min\n"
            " Start GPS time  0: 0, nav  0: 0\n"
            " Total records read:       0, wanted type read:       0, output:       0\n"
            " No of recs subadr 6,8,16,17,29:        0       0       0       0       0\n"
            " Average logging rate:-NaN  Hz, max time break:    0.00 sec at  0.000000\n");
  // All three files are connected and stay empty.
  for (const char* name : {"vantrix.coo", "vantrix.vel", "test.vel"}) {
    EXPECT_TRUE(dir.exists(name)) << name;
    EXPECT_EQ(dir.read(name), "") << name;
  }
}

TEST(FlightWithoutSamples, LastRecordAfterTheOnlySampleEndsTheDurationAtItsPcTime) {
  ScratchDir dir;
  // Both records at 2008-10-09 10:00:00.000: a navigation message (tag 0, status 0x0080), then
  // a time mark.
  RecordingBuilder rec;
  const PcStamp t;
  rec.message(t, 17, NavWords{}.words());
  rec.message(t, 8, timeMarkWords(0, 36000 * 16384));
  rec.writeTo(dir.file("short.bin"));
  const RunResult r = runVantrix(dir, "short.bin\n17, 1.0, 0, 24, F\n");
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  // No time mark before the sample: egi2utc 0, so the sample's time of day is its tag, 0 h. It
  // passes the guard (first sample, status 0x0080: the header; GPS and nav start 0:0), but its
  // dt = 0 - 10.0 h (the PC time) is negative: no output step. The time mark's header then sets
  // currentTime back to its PC time, 10.0 h, the PC start: runDuration 0, and one decoded
  // message over 0 h is an infinite rate.
  std::string expected =
      " --- VANTRIX ---\n"
      " data output at: 1.00 sec, EGI file: short.bin                           \n";
  expected += dateLine(2008, 10, 9, 9, 17) + listingLine(10, 0, 0, 17, 1);
  expected += kColumnHeaderLine;
  expected += listingLine(10, 0, 0, 8, 2);
  expected +=
      "\n"
      " Date: 2008 10  9\n"
      " Start pc time  10: 0, stop 10: 0, duration:   0.00 min\n"
      " Start GPS time  0: 0, nav  0: 0\n"
      " Total records read:       2, wanted type read:       1, output:       0\n"
      " No of recs subadr 6,8,16,17,29:        0       1       0       1       0\n"
      " Average logging rate:Inf   Hz, max time break:    0.00 sec at  0.000000\n";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(dir.read("vantrix.coo"), "");
  EXPECT_FALSE(dir.exists("vantrix.vel"));
}

}  // namespace
}  // namespace vantrix::testing
