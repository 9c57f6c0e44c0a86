// Clock times of sample hours, and the times a user may type.
#include "runfiles/ClockTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrix::runfiles {
namespace {

// Rounding happens at the last digit shown: 9.6991622 h is 9 h 41 min 56.98392 s, so no decimals
// give 09:41:57 and three give 09:41:56.984. Hours below zero count back from midnight, so -0.5 is
// 23:30 of day d-1.
TEST(ClockTime, FormatsHoursOfTheRunsDays) {
  struct Case {
    double hours;
    int decimals;
    const char* text;
  } cases[] = {
      {9.5, 0, "09:30:00"},
      {9.0 + 40.0 / 60, 0, "09:40:00"},
      {9.6991622, 0, "09:41:57"},
      {9.6991622, 1, "09:41:57.0"},
      {9.6991622, 3, "09:41:56.984"},
      {9.9999999, 0, "10:00:00"},          // rounding carries into the hour
      {23.99999999, 1, "d+1 00:00:00.0"},  // ... and into the next day
      {24.0 + 130.0 / 3600, 0, "d+1 00:02:10"},
      {48.5, 0, "d+2 00:30:00"},
      {0.0, 2, "00:00:00.00"},
      {-0.5, 0, "d-1 23:30:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clockTime(c.hours, c.decimals), c.text) << c.hours << " " << c.decimals;
  // A time that is not finite has no clock reading and gives an empty string.
  EXPECT_EQ(clockTime(std::numeric_limits<double>::quiet_NaN()), "");
  EXPECT_EQ(clockTime(std::numeric_limits<double>::infinity()), "");
}

TEST(ClockTime, ParsesDecimalHoursAndClockTimes) {
  struct Case {
    const char* text;
    double hours;
  } cases[] = {
      {"9.52", 9.52},
      {"9", 9.0},
      {"-1", -1.0},
      {"9:40", 9.0 + 40.0 / 60},
      {"09:40:00", 9.0 + 40.0 / 60},
      {"9:40:30.5", 9.0 + 40.0 / 60 + 30.5 / 3600},
      {"25:00", 25.0},
      {"d+1 00:02:10", 24.0 + 2.0 / 60 + 10.0 / 3600},
  };
  for (const Case& c : cases) {
    auto hours = parseTime(c.text);
    // An empty result has to stop the test here, since the next line dereferences it.
    ASSERT_TRUE(hours) << c.text;
    EXPECT_NEAR(*hours, c.hours, 1e-12) << c.text;
  }
  // What the page shows reads back as the same time.
  EXPECT_NEAR(*parseTime(clockTime(33.123456, 3)), 33.123456, 0.5e-3 / 3600);
}

TEST(ClockTime, RefusesWhatIsNotATime) {
  // Minutes and seconds need two digits and stay below 60, while hours may pass 23 (25:00 is
  // accepted above). A day prefix needs a clock time after it, so "d+1 9" is refused.
  for (const char* text : {"", "9:60", "9:5", "9:40:60", "9:40:5", "9:40:00.", "9:40:00.x", "9::40", ":40",
                           "9:40 ", "nine", "inf", "nan", "+9", "9:-4", "d+1 9", "d+ 9:40", "1e400"}) {
    EXPECT_FALSE(parseTime(text)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace vantrix::runfiles
