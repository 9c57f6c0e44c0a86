// The console side of the sample stage: mode text, figure-of-merit digits, the sample line and
// the column header.
#include <gtest/gtest.h>

#include "support/StageHarness.h"

namespace vantrix::testing {
namespace {

constexpr const char* kColumnHeader =
    "    thr        lat        lon        h   pitch  roll   hdg     FOM mode  egi2utc";

RunParameters consoleParams() {
  RunParameters p;
  p.wantedSubaddress = 17;
  p.stopTime = 48.0;
  return p;
}

struct ModeCase {
  std::uint16_t status;
  const char* text;
};

TEST(ModeText, LastBitTestThatHoldsWins) {
  const ModeCase cases[] = {
      {0x0000, "unk"},
      {0x4000, "sby"},
      {0x6000, "ala"},
      {0x7000, "sha"},
      {0x4800, "alg"},  // bit 11 after bit 14
      {0x0080, "nav"},
      {0x7880, "nav"},
      {0x0081, "nrf"},
      {0x0001, "nrf"},
      // Bit 15 set: on the signed value no test holds, whatever the other bits.
      {0x8080, "unk"},
      {0xFFFF, "unk"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(modeText(static_cast<std::int16_t>(c.status)), c.text) << std::hex << c.status;
}

struct FomCase {
  std::uint16_t fom;
  std::array<std::int32_t, 3> digits;
};

TEST(FomDigits, TruncatingDivisionAndRemainderOnTheSignedWord) {
  const FomCase cases[] = {
      {0x0123, {1, 2, 3}},
      {0x00A5, {0, 10, 5}},
      {0x1FFF, {15, 15, 15}},  // bits 12-15 play no part
      // Negative words: the remainder takes the dividend's sign.
      {0xFFFF, {0, 0, -1}},       // -1
      {0x8123, {-14, -13, -13}},  // -32477: -126 rem 16, -2029 rem 16, -32477 rem 16
      {0x8000, {0, 0, 0}},        // -32768 divides evenly
  };
  for (const auto& c : cases)
    EXPECT_EQ(fomDigits(static_cast<std::int16_t>(c.fom)), c.digits) << std::hex << c.fom;
}

TEST(ConsoleSampleLine, ShowsTheSampleInItsColumnsThenTheColumnHeader) {
  StageHarness h(consoleParams());
  h.run.clock.consoleLineDue = true;
  NavSample& s = h.run.nav;
  setLatitude(s, 45.25);
  setLongitude(s, -120.5);
  s.h = 1234.5;
  setAttitude(s, -3.5, 1.5, -90.0);  // roll, pitch, heading: -3.49925, 1.49968, -90.00275
  setMode(s, 7);
  setFom(s, 0x0123);
  s.status = 0x0080;
  // 37800 s of GPS time of day is 10.5 h; egi2utc carries it, so its column shows 37800.0.
  EXPECT_TRUE(h.sampleAt(37800.0));
  const auto lines = h.consoleLines();
  ASSERT_EQ(lines.size(), 2u);
  //                 thr F9.6 | lat F10.5 | lon F11.5 | h F8.1 | pitch, roll F6.1 | hdg F7.1 |
  //                 mode text | FOM 3I1 | mode I5 | egi2utc F9.1
  EXPECT_EQ(lines[0], " 10.500000  45.25000 -120.50000  1234.5   1.5  -3.5  -90.0 nav 123    7  37800.0");
  EXPECT_EQ(lines[0].size(), 80u);
  // Status exactly 0x0080 at a sample that passes the guard: the header follows the sample line.
  EXPECT_EQ(lines[1], kColumnHeader);
  EXPECT_EQ(lines[1].size(), 80u);
}

TEST(ConsoleSampleLine, DigitsTooWideForTheirColumnShowAnAsterisk) {
  struct Case {
    std::uint16_t fom;
    std::uint16_t status;
    const char* columns59to66;
  };
  const Case cases[] = {
      {0x00A5, 0x4800, " alg 0*5"},  // a digit of 10
      {0xFFFF, 0x8080, " unk 00*"},  // w = -1: third digit -1
      {0x0FFF, 0x0081, " nrf ***"},
  };
  for (const auto& c : cases) {
    StageHarness h(consoleParams());
    h.run.clock.consoleLineDue = true;
    setFom(h.run.nav, static_cast<std::int16_t>(c.fom));
    h.run.nav.status = static_cast<std::int16_t>(c.status);
    h.sampleAt(36000.0);
    const auto lines = h.consoleLines();
    ASSERT_EQ(lines.size(), 1u) << "no header: status is not 0x0080";
    EXPECT_EQ(lines[0].substr(58, 8), c.columns59to66) << std::hex << c.fom;
    EXPECT_EQ(lines[0].size(), 80u);
  }
}

TEST(ConsoleSampleLine, OnlyWhenDueAndAlsoForASampleDroppedAtTheGuard) {
  StageHarness h(consoleParams());
  h.run.nav.status = 0x4000;
  h.sampleAt(36000.0);  // not due
  EXPECT_TRUE(h.consoleLines().empty());
  h.run.clock.consoleLineDue = true;
  h.sampleAt(36000.0);  // the same time again: dropped at the guard, but the line comes first
  ASSERT_EQ(h.consoleLines().size(), 1u);
  EXPECT_EQ(h.consoleLines()[0].substr(59, 3), "sby");
  EXPECT_EQ(h.run.stats.outputCount, 1);
}

TEST(ColumnHeader, WrittenOnceAtTheFirstGuardedSampleInNavigationModeAlone) {
  StageHarness h(consoleParams());
  NavSample& s = h.run.nav;
  s.status = 0x0081;  // "nrf", not exactly 0x0080
  h.sampleAt(36000.0);
  s.status = 0x0080;
  h.sampleAt(36000.0);  // dropped at the time-advance guard: no header yet
  EXPECT_TRUE(h.consoleLines().empty());
  EXPECT_TRUE(h.run.stage.columnHeaderPending);

  // 10 h 2 min 30 s: the header now, and the navigation start 10:02.
  h.sampleAt(36150.0);
  EXPECT_FALSE(h.run.stage.columnHeaderPending);
  EXPECT_EQ(h.run.stats.navStartHour, 10);
  EXPECT_EQ(h.run.stats.navStartMinute, 2);
  h.sampleAt(36300.0);  // still 0x0080: no second header, the start stays
  h.sampleAt(36400.0);
  EXPECT_EQ(h.consoleLines(), std::vector<std::string>{kColumnHeader});
  EXPECT_EQ(h.run.stats.navStartMinute, 2);
}

TEST(ColumnHeader, NeverWrittenWithoutNavigationModeAndTheStartStaysZero) {
  StageHarness h(consoleParams());
  h.run.nav.status = 0x0180;  // bit 7 and bit 8: "nav" text, but not exactly 0x0080
  EXPECT_STREQ(modeText(h.run.nav.status), "nav");
  h.sampleAt(36000.0);
  h.sampleAt(36100.0);
  EXPECT_TRUE(h.consoleLines().empty());
  EXPECT_EQ(h.run.stats.navStartHour, 0);
  EXPECT_EQ(h.run.stats.navStartMinute, 0);
}

}  // namespace
}  // namespace vantrix::testing
