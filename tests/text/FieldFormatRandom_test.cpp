// Randomised checks of the fixed-point field: the fast route against the reference route over
// many values, and the reference route against an independent reading of the rounding rule built
// on the exact decimal expansion of each double (big-integer arithmetic, no library conversion).
//
// The values are aimed at the places where a fixed-point formatter goes wrong: near and exactly
// halfway between two results, negative values that round to zero, values where the text grows by
// a column (field overflow, the "0" before the point), the fast route's own limits, and random
// doubles of every exponent.
#include "text/FieldFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vantrix::testing {
namespace {

// Iterations are scaled down under the sanitizers and in unoptimised builds; the environment
// variable VANTRIX_RANDOM_SCALE multiplies them (for a long soak, or 0.01 for a quick look).
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
#define VANTRIX_SLOW_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VANTRIX_SLOW_BUILD 1
#endif
#endif
#ifdef VANTRIX_SLOW_BUILD
constexpr double kBuildScale = 0.25;
#else
constexpr double kBuildScale = 1.0;
#endif

long iterations(long releaseCount) {
  double scale = kBuildScale;
  if (const char* env = std::getenv("VANTRIX_RANDOM_SCALE")) scale *= std::atof(env);
  return std::max(1L, static_cast<long>(static_cast<double>(releaseCount) * scale));
}

struct Field {
  int width;
  int decimals;
};

// Every fixed-point field the system's layouts use.
constexpr Field kSystemFields[] = {{5, 1},  {5, 2},  {7, 2},  {7, 3},  {8, 1},  {8, 2},  {8, 3},
                                   {9, 1},  {9, 3},  {9, 4},  {9, 5},  {9, 6},  {10, 5}, {10, 7},
                                   {11, 2}, {11, 5}, {12, 7}, {13, 5}, {13, 7}, {6, 1},  {7, 1}};

// Runs one route on a field with guard bytes on both sides; a write outside the field's columns
// shows in the result.
template <typename Route>
std::string guarded(Route route, Field f, double v) {
  constexpr std::size_t kGuard = 32;
  std::string buffer(kGuard + static_cast<std::size_t>(f.width) + kGuard, '#');
  route(buffer.data() + kGuard, f.width, f.decimals, v);
  const std::size_t end = kGuard + static_cast<std::size_t>(f.width);
  if (buffer.find_first_not_of('#') < kGuard || buffer.find_last_not_of('#') >= end)
    return "wrote outside the field: " + buffer;
  return buffer.substr(kGuard, static_cast<std::size_t>(f.width));
}

std::string viaFast(Field f, double v) { return guarded(formatFixed, f, v); }
std::string viaExact(Field f, double v) { return guarded(formatFixedExact, f, v); }

// ---------------------------------------------------------------------------------------------
// The independent reading of the rule.

// Decimal digits (no leading or trailing zeros) and the power of ten of the first one:
// value = d0.d1d2... x 10^exponent.
struct Expansion {
  std::string digits;
  int exponent = 0;
};

// A finite, nonzero magnitude is m x 2^e exactly. For e >= 0 that is the integer m x 2^e; for
// e < 0 it is (m x 5^-e) / 10^-e. Either integer is built in base-10^9 limbs.
Expansion exactExpansion(double magnitude) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e = 0;
  if (biased == 0) {
    e = -1074;
  } else {
    m |= std::uint64_t{1} << 52;
    e = biased - 1075;
  }
  while ((m & 1) == 0) {
    m >>= 1;
    ++e;
  }
  constexpr std::uint64_t kBase = 1000000000;
  std::vector<std::uint64_t> limbs;  // little-endian
  for (std::uint64_t x = m; x != 0; x /= kBase) limbs.push_back(x % kBase);
  auto multiply = [&limbs](std::uint64_t factor) {  // factor < 2^31
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : limbs) {
      const std::uint64_t p = limb * factor + carry;
      limb = p % kBase;
      carry = p / kBase;
    }
    while (carry != 0) {
      limbs.push_back(carry % kBase);
      carry /= kBase;
    }
  };
  int pointShift = 0;
  if (e >= 0) {
    for (int k = e; k > 0; k -= 29) multiply(std::uint64_t{1} << std::min(k, 29));
  } else {
    for (int k = -e; k > 0; k -= 13) {
      std::uint64_t p = 1;
      for (int i = 0; i < std::min(k, 13); ++i) p *= 5;
      multiply(p);
    }
    pointShift = e;
  }
  std::string digits = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    std::string chunk = std::to_string(limbs[i]);
    digits += std::string(9 - chunk.size(), '0') + chunk;
  }
  Expansion x;
  x.exponent = static_cast<int>(digits.size()) - 1 + pointShift;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  x.digits = digits;
  return x;
}

// Adds one to a string of decimal digits; returns true when it carried out of the first digit
// (the string is then all zeros).
bool incrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

// Whether the digits after a rounding position send it up: above half, or exactly half (a "5"
// and nothing after it) with an odd last kept digit.
bool roundsUp(const std::string& tail, char lastKept) {
  if (tail.empty() || tail[0] < '5') return false;
  if (tail[0] > '5' || tail.size() > 1) return true;
  return ((lastKept - '0') & 1) != 0;
}

std::string oracleFixed(Field f, double value) {
  const auto w = static_cast<std::size_t>(f.width);
  const int d = f.decimals;
  const bool signBit = std::signbit(value);
  if (std::isnan(value) || std::isinf(value)) {
    const std::string text = std::string(signBit ? "-" : "") + (std::isnan(value) ? "NaN" : "Inf");
    return text.size() > w ? std::string(w, '*') : text + std::string(w - text.size(), ' ');
  }

  // The rounded magnitude times 10^d, as digits; empty for zero.
  std::string scaled;
  if (value != 0.0) {
    Expansion x = exactExpansion(std::fabs(value));
    // 1. Eighteen significant digits, to the nearest, ties to even.
    std::string digits = x.digits;
    int exponent = x.exponent;
    if (digits.size() > 18) {
      const bool up = roundsUp(digits.substr(18), digits[17]);
      digits.resize(18);
      if (up && incrementDigits(digits)) {
        digits = "1";
        ++exponent;
      }
      while (!digits.empty() && digits.back() == '0') digits.pop_back();
    }
    // 2. Index (in those digits) of the digit worth 10^-d; at most 16 digits are taken, so the
    //    rounding happens at index 15 at the latest and later positions become "0".
    const long unitIndex = static_cast<long>(exponent) + d;
    const long roundIndex = std::min(unitIndex, 15L);
    if (roundIndex >= -1) {  // below that the value is under a tenth of the unit
      const auto keptCount = static_cast<std::size_t>(roundIndex + 1);
      std::string padded = digits;
      if (padded.size() < keptCount) padded.append(keptCount - padded.size(), '0');
      std::string kept = "0" + padded.substr(0, keptCount);  // a column for the carry
      const std::string tail = padded.substr(keptCount);
      if (roundsUp(tail, kept.back())) incrementDigits(kept);
      scaled = kept + std::string(static_cast<std::size_t>(unitIndex - roundIndex), '0');
      const std::size_t first = scaled.find_first_not_of('0');
      scaled = first == std::string::npos ? std::string() : scaled.substr(first);
    }
  }

  // 3. Compose: integer digits, ".", d decimals; "-" only when the rounded value is not zero;
  //    a "0" before the point only when it fits.
  const auto ud = static_cast<std::size_t>(d);
  std::string integerPart;
  std::string fraction;
  if (scaled.size() > ud) {
    integerPart = scaled.substr(0, scaled.size() - ud);
    fraction = scaled.substr(scaled.size() - ud);
  } else {
    fraction = std::string(ud - scaled.size(), '0') + scaled;
  }
  const std::string sign = signBit && !scaled.empty() ? "-" : "";
  std::string text;
  if (integerPart.empty()) {
    text = sign + "0." + fraction;
    if (text.size() > w) text = sign + "." + fraction;
  } else {
    text = sign + integerPart + "." + fraction;
  }
  return text.size() > w ? std::string(w, '*') : std::string(w - text.size(), ' ') + text;
}

// ---------------------------------------------------------------------------------------------
// Value generators, each aimed at one kind of difficulty for the field f.

class ValueSource {
 public:
  explicit ValueSource(std::uint64_t seed) : rng_(seed) {}

  Field anyField() {
    if (chance(0.5)) return kSystemFields[below(std::size(kSystemFields))];
    const int w = 1 + static_cast<int>(below(40));
    const int d = static_cast<int>(below(static_cast<std::uint64_t>(std::min(w, 17)) + 1));
    return {w, d};
  }

  double valueFor(Field f) {
    switch (below(8)) {
      case 0: return withSign(nearHalfway(f));
      case 1: return withSign(exactHalfway(f));
      case 2: return negativeNearZero(f);
      case 3: return withSign(nearWidthEdge(f));
      case 4: return withSign(nearFastLimit(f));
      case 5:
      case 6: return withSign(inFieldRange(f));
      default: return std::bit_cast<double>(rng_());  // any exponent, NaN, infinity, subnormal
    }
  }

 private:
  std::uint64_t below(std::uint64_t n) { return rng_() % n; }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  double withSign(double v) { return chance(0.5) ? -v : v; }

  // A few ulps either way of v.
  double jitter(double v) {
    const int steps = static_cast<int>(below(7)) - 3;
    for (int i = 0; i < steps; ++i) v = std::nextafter(v, std::numeric_limits<double>::infinity());
    for (int i = 0; i > steps; --i) v = std::nextafter(v, 0.0);
    return v;
  }

  static double pow10(int n) {
    double p = 1.0;
    for (int i = 0; i < n; ++i) p *= 10.0;  // exact up to 10^22
    return p;
  }

  // Integer part digits that the field has room for (at least one, at most fifteen in all).
  int integerDigitsRoom(Field f) { return std::clamp(f.width - f.decimals - 1, 1, 15); }

  // (k + 0.5) / 10^d and its neighbours: the doubles nearest to a halfway point.
  double nearHalfway(Field f) {
    const int digits =
        1 +
        static_cast<int>(below(static_cast<std::uint64_t>(std::min(15, integerDigitsRoom(f) + f.decimals))));
    const auto k = static_cast<double>(below(static_cast<std::uint64_t>(pow10(digits))));
    return jitter((k + 0.5) / pow10(f.decimals));
  }

  // Exactly halfway at d decimals in binary: the odd multiples of 2^-(d+1).
  double exactHalfway(Field f) {
    const int bits = 1 + static_cast<int>(below(52));
    const std::uint64_t odd = (rng_() >> (64 - bits)) | 1;
    return std::ldexp(static_cast<double>(odd), -(f.decimals + 1));
  }

  // Negative values at and below half a unit of the last decimal: they print as unsigned zero.
  double negativeNearZero(Field f) {
    const double half = 0.5 / pow10(f.decimals);
    if (chance(0.5)) return -jitter(half);
    return -half * std::uniform_real_distribution<double>(0, 1)(rng_);
  }

  // Where the text gains a column: 10^n - half a unit (n up to the field's integer room, and
  // n = 0 for the "0" before the point).
  double nearWidthEdge(Field f) {
    const int n = static_cast<int>(below(static_cast<std::uint64_t>(integerDigitsRoom(f)) + 2));
    return jitter(pow10(n) - 0.5 / pow10(f.decimals));
  }

  // The fast route takes values below 10^(15-d) and leaves the rest to the reference route.
  double nearFastLimit(Field f) {
    if (f.decimals > 15) return inFieldRange(f);
    return jitter(pow10(15 - f.decimals));
  }

  // A random double between a thousandth of the last decimal and ten times the field's range.
  double inFieldRange(Field f) {
    const int low = static_cast<int>(std::floor(-(f.decimals + 3) * 3.3219280948873623));
    const int high = static_cast<int>(std::ceil((f.width - f.decimals + 1) * 3.3219280948873623));
    const int e = low + static_cast<int>(below(static_cast<std::uint64_t>(high - low + 1)));
    const std::uint64_t significand = (rng_() >> 11) | (std::uint64_t{1} << 52);
    return std::ldexp(static_cast<double>(significand), e - 52);
  }

  std::mt19937_64 rng_;
};

std::string describe(Field f, double v) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "F%d.%d of %.17g (%a)", f.width, f.decimals, v, v);
  return buffer;
}

// ---------------------------------------------------------------------------------------------

TEST(FixedFieldRandom, OracleAgreesWithHandWorkedCases) {
  // The oracle is checked on a few results worked out from the rule before it judges anything.
  EXPECT_EQ(oracleFixed({5, 2}, 0.125), " 0.12");
  EXPECT_EQ(oracleFixed({6, 3}, 0.0195), " 0.020");  // 18 digits read 1.95000000000000000e-2
  EXPECT_EQ(oracleFixed({6, 3}, 0.1565), " 0.156");
  EXPECT_EQ(oracleFixed({5, 2}, -0.004), " 0.00");
  EXPECT_EQ(oracleFixed({4, 2}, -0.5), "-.50");
  EXPECT_EQ(oracleFixed({5, 2}, 99.995), "*****");
  EXPECT_EQ(oracleFixed({20, 18}, 0.1), "0.100000000000000000");
  EXPECT_EQ(oracleFixed({24, 1}, 1180591620717411303424.0), "1180591620717411000000.0");
  EXPECT_EQ(oracleFixed({20, 1}, 1234567890123457.5), "  1234567890123458.0");
  EXPECT_EQ(oracleFixed({5, 1}, std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0)), "-NaN ");
  EXPECT_EQ(exactExpansion(0x1p-1074).digits.substr(0, 10), "4940656458");
  EXPECT_EQ(exactExpansion(0x1p-1074).exponent, -324);
  EXPECT_EQ(exactExpansion(0x1p70).digits, "1180591620717411303424");
}

TEST(FixedFieldRandom, FastRouteMatchesReferenceRoute) {
  ValueSource source(0x5EED0001);
  const long n = iterations(4'000'000);
  int failures = 0;
  for (long i = 0; i < n && failures < 20; ++i) {
    const Field f = source.anyField();
    const double v = source.valueFor(f);
    const std::string fast = viaFast(f, v);
    const std::string exact = viaExact(f, v);
    if (fast != exact) {
      ++failures;
      ADD_FAILURE() << describe(f, v) << ": fast \"" << fast << "\", reference \"" << exact << "\"";
    }
  }
}

TEST(FixedFieldRandom, ReferenceRouteMatchesExactExpansion) {
  ValueSource source(0x5EED0002);
  const long n = iterations(300'000);
  int failures = 0;
  for (long i = 0; i < n && failures < 20; ++i) {
    Field f = source.anyField();
    if (i % 16 == 0) f = {40, static_cast<int>(i % 41)};  // decimals beyond the fast route, to 40
    const double v = source.valueFor(f);
    const std::string expected = oracleFixed(f, v);
    const std::string exact = viaExact(f, v);
    const std::string fast = viaFast(f, v);
    if (exact != expected || fast != expected) {
      ++failures;
      ADD_FAILURE() << describe(f, v) << ": expected \"" << expected << "\", reference \"" << exact
                    << "\", fast \"" << fast << "\"";
    }
  }
}

}  // namespace
}  // namespace vantrix::testing
