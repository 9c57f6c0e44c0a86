// Date and time stamps of the tracks: first day plus sample time, across midnight and month ends.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "report/TimeStamps.h"

namespace vantrix::report {
namespace {

// An empty string means that write() returned 0, its answer for no stamp.
std::string stamp(runfiles::CivilDate day, double hours) {
  TimeStamper stamper(day);
  char text[32];
  std::size_t n = stamper.write(hours, text);
  return std::string(text, n);
}

TEST(TimeStamps, Cases) {
  struct Case {
    runfiles::CivilDate day;
    double hours;
    const char* expected;
  };
  // 0.0000067 h is 24.12 ms, so 9.5000067 h ends in .024. 47.9999999 h is 0.36 ms short of two
  // days and rounds up to them: from 28 February 2024 that is past the 29th, to 1 March. Negative
  // hours go back into the day before.
  for (const Case& c : {
           Case{{2024, 5, 14}, 9.5000067, "2024-05-14T09:30:00.024Z"},
           Case{{2024, 5, 14}, 0, "2024-05-14T00:00:00.000Z"},
           Case{{2024, 5, 31}, 24.0002778, "2024-06-01T00:00:01.000Z"},  // next day, next month
           Case{{2024, 2, 28}, 47.9999999, "2024-03-01T00:00:00.000Z"},  // leap day passed, rounded
           Case{{2023, 12, 31}, 25.5, "2024-01-01T01:30:00.000Z"},
           Case{{2024, 1, 1}, -0.5, "2023-12-31T23:30:00.000Z"},
       }) {
    EXPECT_EQ(stamp(c.day, c.hours), c.expected) << c.hours;
  }
}

// The rounding of the stamps must be llround's, halves and the neighbours of halves included.
TEST(TimeStamps, RoundsAsLlround) {
  // Halves go away from zero: 2.5 to 3, -2.5 to -3. 0.49999999999999994 is the double just below
  // 0.5; adding 0.5 to it gives 1.0, so a plain floor(x + 0.5) would return 1 instead of 0.
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                -0.5,
                                1.5,
                                -1.5,
                                2.5,
                                -2.5,
                                0.49999999999999994,
                                -0.49999999999999994,
                                1e12 + 0.5,
                                -1e12 - 0.5,
                                3.6e12 + 0.5,
                                4503599627370495.5};
  for (double base : {0.5, 1.5, 86399999.5, 3.6e9 + 0.5, 1.2345e12 + 0.5}) {
    for (double x : {std::nextafter(base, 0.0), base, std::nextafter(base, 1e300)}) {
      values.push_back(x);
      values.push_back(-x);
    }
  }
  for (int i = 0; i < 100000; ++i) values.push_back((i - 50000) * 0.0137 * 3600000.0 / 7.0);
  for (double x : values) EXPECT_EQ(roundToInteger(x), std::llround(x)) << std::hexfloat << x;
}

// 1e300 h is finite but far beyond a 64-bit count of milliseconds, so a check for NaN alone would
// not do.
TEST(TimeStamps, NoStampForTimesThatAreNotTimes) {
  EXPECT_EQ(stamp({2024, 5, 14}, std::numeric_limits<double>::quiet_NaN()), "");
  EXPECT_EQ(stamp({2024, 5, 14}, 1e300), "");
}

TEST(TimeStamps, DayCountsRoundTrip) {
  EXPECT_EQ(daysFromCivil({1970, 1, 1}), 0);
  EXPECT_EQ(daysFromCivil({2000, 3, 1}), 11017);
  // The round trip alone would miss an offset shared by both functions; the two fixed dates above
  // pin it. The range is about 2190 years to either side of 1970.
  for (long long day = -800000; day < 800000; day += 997) {
    EXPECT_EQ(daysFromCivil(civilFromDays(day)), day);
  }
  EXPECT_EQ(isoDate({2024, 5, 4}), "2024-05-04");
}

}  // namespace
}  // namespace vantrix::report
