// A whole run without velocities, output interval 0, cut by a start and a stop time: every sample
// is an output step, lines only after the start time, and the run ends after the first sample
// beyond the stop time (its line still written); the records behind it are never read.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "support/FlightLines.h"
#include "support/RecordingBuilder.h"
#include "support/WholeRun.h"

namespace vantrix::testing {
namespace {

// Every record: PC stamp 2008-10-09 10:00:00.000 (10.0 h), 32 payload words, message header
// ending at word 48n - 32.
//
// Two time marks, tag word 0, GPS words 35999 and 36000 x 16384: egi2utc = 36000.0000168 s (GPS
// step 131072/2147483647 s a word). With exactly two time marks the height restarts from h at
// every sample: intHeight = h + vel3 x d, d the step to the previous sample.
//
// Navigation messages with tag words 0, 3125, 6250, 9375, 15625, 20000 (0.2000061 s per 3125
// words), then two more (tags 21875, 25000) and a time mark that the run never reads.
// thr = (tag + 36000.0000168 s) / 3600: 10.0000000, 10.0000556, 10.0001111, 10.0001667,
// 10.0002778, 10.0003556 h. Raw words: h 100 (121.9200015 m), vel3 4 x 2^18 (4 ft/s =
// 1.2192 m/s), fom 0x00A5, status 0x0080, everything else 0.
RecordingBuilder startStopRecording() {
  RecordingBuilder rec;
  const PcStamp t;
  for (std::int32_t second : {35999, 36000}) rec.message(t, 8, timeMarkWords(0, second * 16384));
  for (std::uint16_t tag :
       std::initializer_list<std::uint16_t>{0, 3125, 6250, 9375, 15625, 20000, 21875, 25000}) {
    NavWords nav;
    nav.tag = tag;
    nav.h = 100;
    nav.vel3 = 4 * 262144;
    nav.fom = 0x00A5;
    rec.message(t, 17, nav.words());
  }
  rec.message(t, 8, timeMarkWords(0, 36002 * 16384));
  return rec;
}

TEST(FlightStartStop, StartAndStopTimesCutTheCoordinates) {
  ScratchDir dir;
  startStopRecording().writeTo(dir.file("coords.bin"));
  const RunResult r = runVantrix(dir, "coords.bin\n17 0 10.0001 10.0003 F\n");
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  // Interval 0: stepThreshold is -0.001 s, so all six samples read are output steps. The first
  // two (thr 10.0000000 and 10.0000556 h) are not after the start time 10.0001: no line. The
  // sixth (10.0003556 h) is beyond the stop time 10.0003: its line, then the stop.
  // intHeight: 121.92 + 1.2192 x 0.2000061 = 122.16 for the 0.2 s steps, 121.92 + 1.2192 x
  // 0.4000122 = 122.41 after the 0.4 s step, 121.92 + 1.2192 x 0.2800037 = 122.26 for the last.
  EXPECT_EQ(dir.read("vantrix.coo"),
            " 10.0001111   0.0000000    0.0000000    121.9   0.000   0.000    0.000      122.16\r\n"
            " 10.0001667   0.0000000    0.0000000    121.9   0.000   0.000    0.000      122.16\r\n"
            " 10.0002778   0.0000000    0.0000000    121.9   0.000   0.000    0.000      122.41\r\n"
            " 10.0003556   0.0000000    0.0000000    121.9   0.000   0.000    0.000      122.26\r\n");
  EXPECT_FALSE(dir.exists("vantrix.vel"));
  EXPECT_FALSE(dir.exists("test.vel"));

  std::string expected =
      " --- VANTRIX ---\n"
      " data output at: 0.00 sec, EGI file: coords.bin                          \n";
  const std::string date = dateLine(2008, 10, 9, 9, 17);
  for (int n = 1; n <= 3; ++n) expected += date + listingLine(10, 0, 0, n <= 2 ? 8 : 17, n);
  // Status 0x0080 already at the first sample: the header comes before the sample line of the
  // 2nd navigation message. FOM 0x00A5: digits 0, 10, 5; the 10 does not fit I1.
  expected += kColumnHeaderLine;
  expected += listingLine(10, 0, 0, 17, 4);
  expected += " 10.000056   0.00000    0.00000   121.9   0.0   0.0    0.0 nav 0*5    0  36000.0\n";
  for (int n = 5; n <= 8; ++n) expected += listingLine(10, 0, 0, 17, n);
  // Eight records read (two time marks, six navigation messages). runDuration: the last sample's
  // time of day less the PC start 10.0 h = 1.2800559 s = 0.02 min; rate 6 / 1.2800559 s = 4.69.
  // maxBreak: the largest step of the time of day, 0.4000122 s, at the sample of tag 15625
  // (time of day 10.000278 h).
  expected +=
      "\n"
      " Date: 2008 10  9\n"
      " Start pc time  10: 0, stop 10: 0, duration:   0.02 min\n"
      " Start GPS time 10: 0, nav 10: 0\n"
      " Total records read:       8, wanted type read:       6, output:       6\n"
      " No of recs subadr 6,8,16,17,29:        0       2       0       6       0\n"
      " Average logging rate:  4.7 Hz, max time break:    0.40 sec at 10.000278\n";
  EXPECT_EQ(r.out, expected);
}

}  // namespace
}  // namespace vantrix::testing
