// The field rules one value at a time: Iw, Iw.m, Fw.d (both routes), Aw.
#include "text/FieldFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace vantrix::testing {
namespace {

// The field's columns after `write` filled them, with guard bytes on both sides: a write
// outside the field shows in the result.
template <typename Write>
std::string guardedField(int width, Write write) {
  constexpr std::size_t kGuard = 32;
  const auto w = static_cast<std::size_t>(width);
  std::string buffer(kGuard + w + kGuard, '#');
  write(buffer.data() + kGuard);
  if (buffer.find_first_not_of('#') < kGuard || buffer.find_last_not_of('#') >= kGuard + w)
    return "wrote outside the field: " + buffer;
  return buffer.substr(kGuard, w);
}

std::string integerField(int width, int minDigits, std::int64_t value) {
  return guardedField(width, [&](char* out) { formatInteger(out, width, minDigits, value); });
}

std::string fixedField(int width, int decimals, double value) {
  return guardedField(width, [&](char* out) { formatFixed(out, width, decimals, value); });
}

std::string fixedExactField(int width, int decimals, double value) {
  return guardedField(width, [&](char* out) { formatFixedExact(out, width, decimals, value); });
}

std::string textField(int width, std::string_view value) {
  return guardedField(width, [&](char* out) { formatText(out, width, value); });
}

struct IntegerCase {
  int width;
  int minDigits;  // Iw is Iw.1
  std::int64_t value;
  const char* expected;
};

TEST(IntegerField, DigitsSignPaddingAndOverflow) {
  const IntegerCase cases[] = {
      {3, 1, 7, "  7"},
      {3, 2, 7, " 07"},
      {3, 2, -7, "-07"},
      {2, 1, 5, " 5"},  // a minute value: no leading zero without .m
      {3, 2, 5, " 05"},
      {2, 1, -10, "**"},  // "-10" is three columns
      {8, 1, -23206, "  -23206"},
      {2, 1, 100, "**"},
      {4, 1, 12345, "****"},
      {4, 1, 1234, "1234"},  // exactly the width
      {1, 1, 0, "0"},
      {5, 3, 0, "  000"},
      {3, 3, -7, "***"},  // "-007" with the sign is four columns
      {2, 3, 7, "**"},    // the minimum digits alone are wider than the field
      {4, 2, -123, "-123"},
      {20, 1, std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {19, 1, std::numeric_limits<std::int64_t>::min(), "*******************"},
      {19, 1, std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
  };
  for (const IntegerCase& c : cases)
    EXPECT_EQ(integerField(c.width, c.minDigits, c.value), c.expected)
        << "I" << c.width << "." << c.minDigits << " of " << c.value;
}

struct FixedCase {
  int width;
  int decimals;
  double value;
  const char* expected;
};

// Every case goes through both routes: the fast one must give the reference result.
void expectFixed(const FixedCase& c) {
  EXPECT_EQ(fixedField(c.width, c.decimals, c.value), c.expected)
      << "formatFixed F" << c.width << "." << c.decimals << " of " << c.value;
  EXPECT_EQ(fixedExactField(c.width, c.decimals, c.value), c.expected)
      << "formatFixedExact F" << c.width << "." << c.decimals << " of " << c.value;
}

TEST(FixedField, RoundingSignAndLeadingZero) {
  const FixedCase cases[] = {
      {5, 2, 0.0, " 0.00"},
      {5, 2, -0.0, " 0.00"},
      {5, 2, 0.5, " 0.50"},
      {5, 2, -0.5, "-0.50"},
      {5, 2, -0.004, " 0.00"},  // rounds to zero: no sign
      {5, 2, -0.006, "-0.01"},
      {5, 2, 0.125, " 0.12"},  // exactly halfway: to the even neighbour
      {5, 2, 0.375, " 0.38"},
      {5, 2, 0.625, " 0.62"},
      {5, 2, 12.5, "12.50"},
      {9, 6, -0.0000001, " 0.000000"},
      {9, 6, -0.0000006, "-0.000001"},
      {7, 2, 1234.5, "1234.50"},
      {7, 2, -123.456, "-123.46"},
      {8, 1, 11999.96, " 12000.0"},  // the carry runs through every digit
      {10, 7, 10.5, "10.5000000"},
      {13, 7, -179.9999999, " -179.9999999"},
      {6, 0, 2.5, "    2."},  // no decimals: the point still ends the field
      {6, 0, 3.5, "    4."},
      {6, 0, -0.4, "    0."},
  };
  for (const FixedCase& c : cases) expectFixed(c);
}

TEST(FixedField, ZeroBeforeThePointOnlyWithAColumnToSpare) {
  const FixedCase cases[] = {
      {3, 2, 0.5, ".50"},
      {4, 2, 0.5, "0.50"},
      {4, 2, -0.5, "-.50"},
      {5, 2, -0.5, "-0.50"},
      {3, 2, -0.5, "***"},  // "-.50" does not fit even without the "0"
      {3, 2, 0.0, ".00"},   // zero follows the same rule
      {3, 2, -0.0, ".00"},
      {4, 2, -0.004, "0.00"},
      {3, 2, -0.004, ".00"},
      {1, 0, 0.3, "."},
      {2, 0, 0.3, "0."},
      {9, 9, 0.123456789, "*********"},  // ".123456789" is ten columns
      {10, 9, 0.123456789, ".123456789"},
  };
  for (const FixedCase& c : cases) expectFixed(c);
}

TEST(FixedField, TooWideIsAllStars) {
  const FixedCase cases[] = {
      {5, 2, 99.999, "*****"},  // rounds to 100.00
      {6, 2, 99.999, "100.00"},
      {7, 2, 1000000.0, "*******"},
      {6, 2, -99.999, "******"},
      // 99.995 is 99.99500000000000454...: above halfway, up to 100.00.
      {5, 2, 99.995, "*****"},
      {6, 2, 99.995, "100.00"},
      // 9.9999995 is 9.99999949999999948...: down, it still fits F8.6.
      {8, 6, 9.9999995, "9.999999"},
      {8, 6, 9.9999996, "********"},
      {9, 6, 9.9999996, "10.000000"},
      {9, 1, 1e300, "*********"},
      {9, 1, -1e300, "*********"},
  };
  for (const FixedCase& c : cases) expectFixed(c);
}

TEST(FixedField, NotANumberAndInfinityLeftAligned) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const FixedCase cases[] = {
      {5, 1, inf, "Inf  "},
      {5, 1, -inf, "-Inf "},
      {5, 1, nan, "NaN  "},
      {5, 1, std::copysign(nan, -1.0), "-NaN "},
      {3, 1, inf, "Inf"},
      {3, 1, -inf, "***"},
      {2, 0, nan, "**"},
      {4, 3, std::copysign(nan, -1.0), "-NaN"},
      {13, 7, -inf, "-Inf         "},
  };
  for (const FixedCase& c : cases) expectFixed(c);
}

// Halfway is judged on the expansion taken to 18 significant digits, not on the exact binary
// value. Each exact expansion below is written out; the 18 digits then read as "…5" followed by
// zeros, so the even neighbour is taken, whichever side of halfway the double lies.
TEST(FixedField, HalfwayJudgedOnEighteenDigits) {
  const FixedCase cases[] = {
      // 0.0194999999999999999722... -> 1.95000000000000000e-2: halfway, 9 is odd: up.
      {6, 3, 0.0195, " 0.020"},
      // 0.1565000000000000002220... -> 1.56500000000000000e-1: halfway, 6 is even: down.
      {6, 3, 0.1565, " 0.156"},
      // 1.0604999999999999982236... -> 1.06050000000000000: halfway, 0 is even: stays.
      {6, 3, 1.0605, " 1.060"},
      // 0.1255000000000000004440... -> halfway, 5 is odd: up.
      {6, 3, 0.1255, " 0.126"},
      // 2.6749999999999998223... -> 2.67499999999999982: below halfway.
      {5, 2, 2.675, " 2.67"},
      // 1.0049999999999998934... -> below halfway.
      {5, 2, 1.005, " 1.00"},
      // 0.14999999999999999444... -> 1.49999999999999994e-1: below halfway.
      {5, 1, 0.15, "  0.1"},
      {5, 1, 0.25, "  0.2"},  // exact binary halfway
      {5, 1, 0.35, "  0.3"},  // 0.34999999999999997779...: below
  };
  for (const FixedCase& c : cases) expectFixed(c);
}

// Beyond the 16th significant digit every position is written as "0", the value rounded at the
// 16th digit (halfway again judged on the 18 digits).
TEST(FixedField, AtMostSixteenSignificantDigits) {
  const FixedCase cases[] = {
      // 0.1000000000000000055511... -> 18 digits 1.00000000000000001e-1; sixteen kept.
      {20, 18, 0.1, "0.100000000000000000"},
      // 1234567890.1234567165374755859375: the 16th digit 6 is followed by 7: up.
      {20, 8, 1234567890.1234567, " 1234567890.12345700"},
      // 2^70 = 1180591620717411303424: 1180591620717411|30... down.
      {24, 1, 1180591620717411303424.0, "1180591620717411000000.0"},
      // Exactly representable halfway at the 17th digit: to the even 16th digit.
      {20, 1, 1234567890123456.5, "  1234567890123456.0"},
      {20, 1, 1234567890123457.5, "  1234567890123458.0"},
      {20, 1, 1234567890123456.75, "  1234567890123457.0"},
      {20, 1, -1234567890123457.5, " -1234567890123458.0"},
      // 1e22 is exact; the positions after 16 digits are zeros anyway.
      {25, 1, 1e22, "10000000000000000000000.0"},
      // Fifteen digits before the point and one after: sixteen, nothing is capped.
      {18, 1, 123456789012345.6, " 123456789012345.6"},
  };
  for (const FixedCase& c : cases) expectFixed(c);
}

// Where formatFixed's register route hands over to the general one: a fifth digit before the
// point in a field of up to 5 integer columns, a ninth in a wider one, more than 8 integer columns,
// more than 7 decimals, fields narrower than 4 columns, and values within an ulp of halfway.
TEST(FixedField, AtTheLimitsOfTheRegisterRoute) {
  const FixedCase cases[] = {
      {13, 7, 9999.99999994, " 9999.9999999"},
      {13, 7, 9999.99999996, "10000.0000000"},  // rounds up to 5 digits
      {13, 7, -9999.99999996, "*************"},
      {10, 5, 9999.999996, "**********"},  // F10.5 has 4 integer columns
      {11, 2, 99999999.994, "99999999.99"},
      {11, 2, 99999999.996, "***********"},
      {12, 2, 99999999.996, "100000000.00"},  // 9 integer columns
      {10, 8, 1.123456785, "1.12345678"},     // 8 decimals; 1.12345678499999...
      {3, 1, 0.25, "0.2"},
      {3, 1, -0.25, "-.2"},
      {4, 1, -0.25, "-0.2"},
      {9, 4, 0.00005, "   0.0001"},   // 5.00000000000000002396e-5: above halfway
      {9, 4, -1.00005, "  -1.0001"},  // 1.00005000000000010551: above
      {9, 4, -0.00015, "  -0.0001"},  // 1.49999999999999986859e-4: below
      {9, 4, 1e-300, "   0.0000"},
      {9, 4, -1e-300, "   0.0000"},
      {8, 3, -180.0, "-180.000"},
      {8, 3, -1000.0, "********"},
      // Wider fields with up to 5 decimals take one 8-digit conversion while q has 8 digits,
      // and convert the integer part and the decimals apart from the ninth on.
      {13, 5, 999.99999, "    999.99999"},
      {13, 5, -999.99999, "   -999.99999"},
      {13, 5, 1000.0, "   1000.00000"},
      {13, 5, -0.000004, "      0.00000"},
      {11, 2, 999999.99, "  999999.99"},
      {11, 2, -1000000.0, "-1000000.00"},
      {11, 5, -999.99999, " -999.99999"},
      {11, 5, 1000.000004, " 1000.00000"},
  };
  for (const FixedCase& c : cases) expectFixed(c);
}

TEST(TextField, CutOrRightAligned) {
  const std::string longName(36, 'a');
  const std::string name72 = longName + std::string(36, 'b');
  EXPECT_EQ(textField(36, name72), longName);  // the first 36 characters of 72
  EXPECT_EQ(textField(3, "abc"), "abc");
  EXPECT_EQ(textField(5, "ab"), "   ab");
  EXPECT_EQ(textField(4, "ab  "), "ab  ");  // trailing blanks belong to the value
  EXPECT_EQ(textField(2, "xyz"), "xy");
  EXPECT_EQ(textField(2, ""), "  ");
}

}  // namespace
}  // namespace vantrix::testing
