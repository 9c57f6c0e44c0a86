// A whole run with velocities: three time marks, then eleven navigation messages 0.2 s apart,
// output interval 1 s. Every console line and the exact bytes of the three files.
#include <gtest/gtest.h>

#include <string>

#include "support/FlightLines.h"
#include "support/RecordingBuilder.h"
#include "support/WholeRun.h"

namespace vantrix::testing {
namespace {

// The recording. Every record carries the PC stamp 2008-10-09 10:00:00.000 (PC time 10.0 h) and a
// 32-word payload, so record n spans words 48n-47 .. 48n and its message header ends at word
// 48n-32 (the "rec" column of the listing).
//
// Time marks 1-3: tag word 0, GPS words 35998, 35999, 36000 x 16384. GPS time is the word times
// 131072/2147483647, which is 1 s per 16384 words plus 4.66e-10 of the value: 36000.0000168 s for
// the third. Steps of 1 s: no gap line; the tag never falls: no wrap. egi2utc = 36000.0000168 s.
//
// Navigation message i (i = 0..10): tag word 3125 i, i.e. 0.2000061 i s (step 2.097152/32767), so
// the sample's time of day is 36000.0000168 + 0.2000061 i s and thr = that / 3600 h
// (10.0000000 + 0.0000556 i h). Raw words, chosen for values that print clearly:
//   sine of latitude 0x20000000: asin(0.50000000023) x 57.29577951309679 = 30.0000000154 degrees
//   lon 0x20000000: 536870912 x 180/2147483647 = 45.0000000210 degrees
//   h 100: 121.9200015 m
//   pitch 182, roll -364, hdg 16384 (x 180/32767): 0.99979, -1.99957, 90.00275 degrees
//   ang9 16566 = hdg + 182 words: ang9 - hdg = 0.99979 degrees, shown as 1.00
//   vel1 262144 (i+1), vel2 -524288, vel3 131072 (i+1): 2^18 words is 1 ft/s, so vel1 is
//     0.3048 (i+1), vel2 -0.6096, vel3 0.1524 (i+1) m/s (to 1e-9)
//   acc1 32, acc2 -64, acc3 1040 + 16 i (x 312.1060598573089/32767 = 0.0095250117 m/s^2 a word)
//   mode 3, fom 0x0123, status 0x4800 ("alg") for i = 0, 1, then 0x0080 (navigation).
RecordingBuilder flightRecording() {
  RecordingBuilder rec;
  const PcStamp t;  // 2008-10-09 10:00:00.000
  for (std::int32_t second : {35998, 35999, 36000}) rec.message(t, 8, timeMarkWords(0, second * 16384));
  for (int i = 0; i <= 10; ++i) {
    NavWords nav;
    nav.mode = 3;
    nav.tag = static_cast<std::uint16_t>(3125 * i);
    nav.sineLat = 0x20000000;
    nav.lon = 0x20000000;
    nav.h = 100;
    nav.pitch = 182;
    nav.roll = -364;
    nav.hdg = 16384;
    nav.ang9 = 16566;
    nav.vel1 = 262144 * (i + 1);
    nav.vel2 = -524288;
    nav.vel3 = 131072 * (i + 1);
    nav.acc1 = 32;
    nav.acc2 = -64;
    nav.acc3 = static_cast<std::int16_t>(1040 + 16 * i);
    nav.fom = 0x0123;
    nav.status = i < 2 ? 0x4800 : 0x0080;
    rec.message(t, 17, nav.words());
  }
  return rec;
}

TEST(FlightVelocities, ConsoleAndAllThreeFiles) {
  ScratchDir dir;
  flightRecording().writeTo(dir.file("flight.bin"));
  const RunResult r = runVantrix(dir, "flight.bin\n17, 1.0, 0, 24, T\n");
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  // Decimation. stepThreshold = (1 - 0.001) s. Before the first sample lastOutputCurrentTime is
  // the PC time 10.0 h, and the samples' time of day passes it by more than 0.999 s first at i = 5
  // (1.0000473 s): the first output step, averaging the six samples 0..5. The next comes 1.0000305
  // s later at i = 10, averaging samples 6..10. outputCount 2; maxBreak is the first step's dt,
  // 1.0000473 s, at the current time 10.000278 h.
  //
  // Height: three time marks, so intHeight starts from h at sample 0 (no sample before) and then
  // adds vel3 x 0.2000061 s per sample: 121.92 + 0.1524 x (2+...+6) x 0.2000061 = 122.52962 at
  // i = 5, plus 0.1524 x (7+...+11) x 0.2000061 = 123.90126 at i = 10.
  //
  // Coordinates lines: the current sample (thr 10.0002778 = 36001.0000473 s, and 10.0005556 h).
  EXPECT_EQ(dir.read("vantrix.coo"),
            " 10.0002778  30.0000000   45.0000000    121.9   1.000  -2.000   90.003      122.53\r\n"
            " 10.0005556  30.0000000   45.0000000    121.9   1.000  -2.000   90.003      123.90\r\n");
  // Velocity lines: averages. thr: the mean of samples 0..5 is 36000.5000468 s = 10.0001389 h, of
  // 6..10 36001.6001 s = 10.0004445 h. vel1: 0.3048 x 3.5 and x 9; vel3 0.1524 x 3.5 and x 9;
  // acc3: mean word 1080 and 1168, x 0.0095250117 = 10.2870, 11.1252; ang9 - hdg 1.00.
  EXPECT_EQ(dir.read("vantrix.vel"),
            " 10.0001389      1.06680     -0.60960    0.53340   0.3048  -0.6096  10.2870    1.00\r\n"
            " 10.0004445      2.74320     -0.60960    1.37160   0.3048  -0.6096  11.1252    1.00\r\n");
  // Vertical test lines: mean thr, h, intHeight, mean vel3, mean acc3 - 9.82 (0.4670, 1.3052),
  // vel3Rate = (0.5334 - 0) / 1 s, then (1.3716 - 0.5334) / 1 s. Six fields, 66 columns.
  EXPECT_EQ(dir.read("test.vel"),
            " 10.0001389    121.92000    122.52962    0.53340   0.4670   0.5334\r\n"
            " 10.0004445    121.92000    123.90126    1.37160   1.3052   0.8382\r\n");

  // Console: banner; a date line before each listing line up to the record of the first sample;
  // the sample line of the 2nd navigation message (thr 10.0000556 h, mode text "alg"); the column
  // header at the first sample with status 0x0080 (i = 2); the 14 listing lines; the summary.
  std::string expected =
      " --- VANTRIX ---\n"
      " data output at: 1.00 sec, EGI file: flight.bin                          \n";
  const std::string date = dateLine(2008, 10, 9, 9, 17);
  for (int n = 1; n <= 4; ++n) expected += date + listingLine(10, 0, 0, n <= 3 ? 8 : 17, n);
  expected += listingLine(10, 0, 0, 17, 5);
  expected += " 10.000056  30.00000   45.00000   121.9   1.0  -2.0   90.0 alg 123    3  36000.0\n";
  expected += listingLine(10, 0, 0, 17, 6);
  expected += kColumnHeaderLine;
  for (int n = 7; n <= 14; ++n) expected += listingLine(10, 0, 0, 17, n);
  // Summary. The last record is navigation message 10, so currentTime is its time of day:
  // runDuration = 2.0000778 s (in hours) after the PC start 10.0 h: 0.03 min, and a rate of
  // 11 / 2.0000778 s = 5.4998 Hz. Start GPS time is thr of sample 0 (10:00), nav start thr of
  // sample 2 (10:00).
  expected +=
      "\n"
      " Date: 2008 10  9\n"
      " Start pc time  10: 0, stop 10: 0, duration:   0.03 min\n"
      " Start GPS time 10: 0, nav 10: 0\n"
      " Total records read:      14, wanted type read:      11, output:       2\n"
      " No of recs subadr 6,8,16,17,29:        0       3       0      11       0\n"
      " Average logging rate:  5.5 Hz, max time break:    1.00 sec at 10.000278\n";
  EXPECT_EQ(r.out, expected);
}

}  // namespace
}  // namespace vantrix::testing
