// The navigation decoder on payload words read straight from a recording: field scales and
// codings, the fields decoded only with velocities, the time tags, and the payload buffer that
// short, empty, long and cut messages leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "decode/Navigation.h"
#include "decode/fields/NavigationFields.h"
#include "support/InProcessRun.h"
#include "support/RecordingBuilder.h"

namespace vantrix::testing {
namespace {

// The scales of the payload fields, each ratio evaluated in double precision.
constexpr double kTagStep = 2.097152 / 32767;
constexpr double kAngleStep = 180.0 / 32767;
constexpr double kVelocityStep = 2496.921630859375 / 2147483647;
constexpr double kAccelerationStep = 312.1060598573089 / 32767;
constexpr double kHeightStep = 1.2192000150680542;

// A recording of payload words only; the decoder reads them from word 1 on.
std::vector<std::uint8_t> payloadFile(const std::vector<std::vector<std::uint16_t>>& messages) {
  RecordingBuilder b;
  for (const auto& m : messages)
    for (std::uint16_t w : m) b.bigEndian(w);
  return b.data();
}

std::vector<std::uint16_t> firstWords(std::vector<std::uint16_t> w, std::size_t n) {
  w.resize(n);
  return w;
}

// The kept payload words, from which the fields only lines show are decoded.
const StoredWord* keptWords(const NavSample& s) { return s.words.data(); }

struct PayloadRun {
  PayloadRun(const std::vector<std::vector<std::uint16_t>>& messages, bool velocityOutput = false)
      : r(payloadFile(messages), streamParameters(17, velocityOutput)) {}
  bool decode(int words) { return decodeNavigation(r.reader(), r.state(), words); }
  const NavSample& nav() { return r.state().nav; }
  InProcessRun r;
};

TEST(Navigation, FieldScalesAndCodings) {
  struct Case {
    const char* name;
    std::function<void(NavWords&)> set;
    std::function<double(const NavSample&)> field;
    double exact;
    double approx, tolerance;  // the decimal value the field stands for
  };
  auto tag = [](const NavSample& s) { return s.tag; };
  auto lon = [](const NavSample& s) { return navfield::longitude(keptWords(s)); };
  auto lat = [](const NavSample& s) { return navfield::latitude(keptWords(s)); };
  const std::vector<Case> cases = {
      {"tag 0xFFFF", [](NavWords& n) { n.tag = 0xFFFF; }, tag, 65535 * kTagStep, 4.194368001953, 5e-13},
      {"tag 0", [](NavWords& n) { n.tag = 0; }, tag, 0.0, 0.0, 0.0},
      {"tag 0x8000 unsigned", [](NavWords& n) { n.tag = 0x8000; }, tag, 32768 * kTagStep, 2.097216002, 1e-9},
      {"lon 0x7FFF 0xFFFF", [](NavWords& n) { n.lon = 0x7FFFFFFF; }, lon, 180.0, 180.0, 0.0},
      {"lon 0x8000 0x0000", [](NavWords& n) { n.lon = -2147483647 - 1; }, lon,
       -2147483648.0 * (180.0 / 2147483647), -180.0000000838, 1e-10},
      {"roll 0x7FFF", [](NavWords& n) { n.roll = 0x7FFF; },
       [](const NavSample& s) { return navfield::roll(keptWords(s)); }, 180.0, 180.0, 0.0},
      {"pitch 0x8000", [](NavWords& n) { n.pitch = -32768; },
       [](const NavSample& s) { return navfield::pitch(keptWords(s)); }, -32768 * kAngleStep, -180.0055,
       5e-5},
      {"hdg 0x8000", [](NavWords& n) { n.hdg = -32768; },
       [](const NavSample& s) { return navfield::heading(keptWords(s)); }, -32768 * kAngleStep, -180.0055,
       5e-5},
      {"hdg 0x0001", [](NavWords& n) { n.hdg = 1; },
       [](const NavSample& s) { return navfield::heading(keptWords(s)); }, kAngleStep, 0.005493331705679495,
       0.0},
      {"lat 0x3FFF 0xFFFF", [](NavWords& n) { n.sineLat = 0x3FFFFFFF; }, lat,
       std::asin(1073741823 * (2.0 / 2147483647)) * 57.29577951309679, 89.99825, 5e-6},
      {"lat 0xC000 0x0001", [](NavWords& n) { n.sineLat = -0x3FFFFFFF; }, lat,
       std::asin(-1073741823 * (2.0 / 2147483647)) * 57.29577951309679, -89.99825, 5e-6},
      {"lat 0", [](NavWords& n) { n.sineLat = 0; }, lat, 0.0, 0.0, 0.0},
      {"h 0x0001", [](NavWords& n) { n.h = 1; }, [](const NavSample& s) { return s.h; }, 1.2192000150680542,
       1.2192000150680542, 0.0},
      {"h 0xFFFF", [](NavWords& n) { n.h = -1; }, [](const NavSample& s) { return s.h; }, -1.2192000150680542,
       -1.2192000150680542, 0.0},
      {"vel3 0x7FFF 0xFFFF", [](NavWords& n) { n.vel3 = 0x7FFFFFFF; },
       [](const NavSample& s) { return s.vel3; }, 2147483647 * kVelocityStep, 2496.921630859375, 1e-9},
      {"vel3 0xFFFF 0xFFFF", [](NavWords& n) { n.vel3 = -1; }, [](const NavSample& s) { return s.vel3; },
       -1 * kVelocityStep, -1.16271974147395e-06, 1e-20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NavWords words;
    c.set(words);
    PayloadRun p({words.words()});
    ASSERT_TRUE(p.decode(32));
    const double got = c.field(p.nav());
    EXPECT_EQ(got, c.exact);
    EXPECT_NEAR(got, c.approx, c.tolerance);
  }
}

TEST(Navigation, SineOfLatitudeOutsideItsRangeGivesNotANumberWithSignClear) {
  // 2^30 steps make a sine of 1.0000000004656613; -2^30 and the most negative value go below -1.
  for (const std::int32_t sine : {0x40000000, -0x40000000, 0x7FFFFFFF, -2147483647 - 1}) {
    SCOPED_TRACE(sine);
    NavWords words;
    words.sineLat = sine;
    PayloadRun p({words.words()});
    ASSERT_TRUE(p.decode(32));
    EXPECT_TRUE(std::isnan(navfield::latitude(keptWords(p.nav()))));
    EXPECT_FALSE(std::signbit(navfield::latitude(keptWords(p.nav()))));
  }
  EXPECT_EQ(1073741824 * (2.0 / 2147483647), 1.0000000004656613);
}

TEST(Navigation, LatitudeWithoutASinePrintsAsNaN) {
  // Through the record loop: the second navigation message of a run writes the console sample
  // line, whose latitude field (F10.5) shows the not-a-number as "NaN" without a sign, followed
  // by blanks. No time mark, tag 0: the sample time and egi2utc are 0.
  NavWords nav;
  nav.sineLat = 0x40000000;
  RecordingBuilder rec;
  rec.message(PcStamp{}, 17, nav.words());
  rec.message(PcStamp{}, 17, nav.words());
  InProcessRun r(rec.data(), streamParameters(17));
  r.loop();
  const std::string expected =
      "  0.000000NaN           0.00000     0.0   0.0   0.0    0.0 nav 000    0      0.0";
  const auto lines = r.consoleLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << ::testing::PrintToString(lines);
}

TEST(Navigation, RawWordsAsSignedNumbers) {
  NavWords words;
  words.mode = 0x8000;
  words.fom = 0x0123;
  words.status = 0xFFFF;
  PayloadRun p({words.words()});
  ASSERT_TRUE(p.decode(32));
  EXPECT_EQ(navfield::mode(keptWords(p.nav())), -32768);
  EXPECT_EQ(navfield::figureOfMerit(keptWords(p.nav())), 291);
  EXPECT_EQ(p.nav().status, -1);
}

TEST(Navigation, VelocityFieldsOnlyWithVelocityOutput) {
  NavWords words;
  words.vel1 = 1000;
  words.vel2 = -1000;
  words.vel3 = 500;
  words.ang9 = 100;
  words.acc1 = 1;
  words.acc2 = -1;
  words.acc3 = 1030;
  {
    // Off: the five decoded fields are not computed, so values left in them stay. (ang9 is
    // decoded from its word only when a velocity line asks for it, and there is none.)
    PayloadRun p({words.words()}, false);
    NavSample& s = p.r.state().nav;
    s.vel1 = s.vel2 = s.acc1 = s.acc2 = s.acc3 = 7.0;
    ASSERT_TRUE(p.decode(32));
    EXPECT_EQ(s.vel3, 500 * kVelocityStep);
    for (double v : {s.vel1, s.vel2, s.acc1, s.acc2, s.acc3}) EXPECT_EQ(v, 7.0);
  }
  PayloadRun p({words.words()}, true);
  ASSERT_TRUE(p.decode(32));
  const NavSample& s = p.nav();
  EXPECT_EQ(s.vel1, 1000 * kVelocityStep);
  EXPECT_EQ(s.vel2, -1000 * kVelocityStep);
  EXPECT_EQ(s.vel3, 500 * kVelocityStep);
  EXPECT_EQ(navfield::ang9(keptWords(s)), 100 * kAngleStep);
  EXPECT_EQ(s.acc1, 1 * kAccelerationStep);
  EXPECT_EQ(s.acc2, -1 * kAccelerationStep);
  EXPECT_EQ(s.acc3, 1030 * kAccelerationStep);
}

TEST(Navigation, ShortEmptyAndLongMessagesKeepTheBufferInStep) {
  NavWords first;
  first.mode = 5;
  first.tag = 100;
  first.h = 5;
  first.lon = 123456789;
  NavWords second;
  second.mode = 6;
  second.tag = 200;
  second.h = 99;  // beyond the two words the second message carries
  auto longMessage = first.words();
  longMessage.resize(40, 0xFFFF);  // words 33-40 are read and dropped
  PayloadRun p({longMessage, firstWords(second.words(), 2)});

  ASSERT_TRUE(p.decode(40));
  EXPECT_EQ(p.r.reader().irec(), 40);
  EXPECT_EQ(navfield::mode(keptWords(p.nav())), 5);  // the dropped words did not land at the buffer's start
  EXPECT_EQ(p.nav().tag, 100 * kTagStep);
  EXPECT_EQ(p.nav().prevTag, 0.0);  // the first navigation message of a run
  // Nothing else changed: not the time-mark state and buffer that follow the navigation buffer.
  const TimeMarkState& t = p.r.state().timeMark;
  EXPECT_EQ(t.count, 0);
  for (double v :
       {t.gpsTime, t.prevGpsTime, t.gpsStep, t.tag, t.prevTag, t.rollover, t.unrolledTag, t.egi2utc})
    EXPECT_EQ(v, 0.0);
  EXPECT_EQ(p.r.state().timeMarkPayload, PayloadBuffer{});

  ASSERT_TRUE(p.decode(2));  // words 1-2 only: the rest stay from the first message
  EXPECT_EQ(p.r.reader().irec(), 42);
  EXPECT_EQ(navfield::mode(keptWords(p.nav())), 6);
  EXPECT_EQ(p.nav().prevTag, 100 * kTagStep);
  EXPECT_EQ(p.nav().tag, 200 * kTagStep);
  EXPECT_EQ(p.nav().h, 5 * kHeightStep);
  EXPECT_EQ(navfield::longitude(keptWords(p.nav())), 123456789 * (180.0 / 2147483647));

  ASSERT_TRUE(p.decode(0));  // nothing read: every field repeats, the tag equals prevTag
  EXPECT_EQ(p.r.reader().irec(), 42);
  EXPECT_EQ(p.nav().prevTag, 200 * kTagStep);
  EXPECT_EQ(p.nav().tag, 200 * kTagStep);
  EXPECT_EQ(navfield::mode(keptWords(p.nav())), 6);
  EXPECT_EQ(p.nav().h, 5 * kHeightStep);
  EXPECT_EQ(p.r.state().stats.navMessageCount, 3);
}

TEST(Navigation, MessageCutShortIsCountedAndDecodesNothing) {
  NavWords first;
  first.tag = 100;
  first.h = 5;
  first.lon = 1000;
  first.mode = 3;
  NavWords second;
  second.tag = 300;
  second.h = 7;
  second.lon = 2000;
  second.mode = 4;
  struct Case {
    const char* name;
    int wordCount;
    std::size_t wordsPresent;
  };
  // Cut inside the buffered words, and inside the words beyond the 32nd.
  for (const Case c : {Case{"inside the first 32", 32, 10}, Case{"beyond the 32nd", 40, 35}}) {
    SCOPED_TRACE(c.name);
    PayloadRun p({first.words(), firstWords(second.words(), c.wordsPresent)});
    ASSERT_TRUE(p.decode(32));
    EXPECT_FALSE(p.decode(c.wordCount));
    EXPECT_EQ(p.r.state().stats.navMessageCount, 2);
    EXPECT_EQ(p.nav().tag, 100 * kTagStep);
    EXPECT_EQ(p.nav().prevTag, 0.0);
    EXPECT_EQ(p.nav().h, 5 * kHeightStep);
    // The line fields too, decoded from the kept words: the cut message's words did not land.
    EXPECT_EQ(navfield::mode(keptWords(p.nav())), 3);
    EXPECT_EQ(navfield::longitude(keptWords(p.nav())), 1000 * (180.0 / 2147483647));
  }
}

TEST(Navigation, NavigationAndTimeMarkBuffersAreSeparate) {
  // Through the record loop: a full navigation message and a full time mark, then a short one of
  // each. The short navigation message must take its missing words from the navigation message
  // before, not from the time mark in between, and the other way round.
  NavWords nav;
  nav.tag = 100;
  nav.h = 5;
  nav.lon = 1000;
  auto navFull = nav.words();
  navFull[18] = 0x0001;  // words 19-20, unused here, would be a GPS time of 4 s in a time mark
  navFull[19] = 0x0000;
  auto tmFull = timeMarkWords(4000, 36000 * 16384);
  tmFull[22] = 0x7FFF;  // words 23-25 hold longitude and height for a navigation message
  tmFull[23] = 0x0000;
  tmFull[24] = 0x0100;
  RecordingBuilder rec;
  PcStamp t;
  rec.message(t, 17, navFull);
  rec.message(t, 8, tmFull);
  nav.tag = 200;
  rec.message(t, 17, firstWords(nav.words(), 2));
  rec.message(t, 8, firstWords(timeMarkWords(4100, 0), 2));
  InProcessRun r(rec.data(), streamParameters(17));
  r.loop();
  const RunState& s = r.state();
  EXPECT_EQ(s.stats.navMessageCount, 2);
  EXPECT_EQ(s.nav.tag, 200 * kTagStep);
  EXPECT_EQ(s.nav.h, 5 * kHeightStep);
  EXPECT_EQ(navfield::longitude(keptWords(s.nav)), 1000 * (180.0 / 2147483647));
  EXPECT_EQ(s.timeMark.count, 2);
  EXPECT_EQ(s.timeMark.tag, 4100 * kTagStep);
  EXPECT_EQ(s.timeMark.gpsTime, (36000 * 16384) * (131072.0 / 2147483647));
  EXPECT_EQ(s.timeMark.gpsStep, 0.0);
}

}  // namespace
}  // namespace vantrix::testing
