// The table route of fixed-point fields (FixedFieldPlan.h): its digit conversions, and every field
// of the system's layouts plus the corners of the route's range (1 and 8 columns before the point,
// 1 and 7 decimals, 4 and 16 columns), through formatFixedField<W, D> (plan as constants),
// formatFixed (the same, or the plan looked up) and the portable composition, against the
// reference route, on the values where the route decides something itself: halfway points and
// their neighbours, the columns where the text grows, the largest q it takes, zero of both signs,
// negative values that round to zero.
#include "text/FieldFormat.h"
#include "text/FixedFieldPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vantrix::testing {
namespace {

std::string digitText(std::uint64_t bytes) {
  std::string text;
  for (int i = 0; i < 8; ++i) text += static_cast<char>('0' + ((bytes >> (8 * i)) & 0xFF));
  return text;
}

std::string eightDigits(std::uint64_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08llu", static_cast<unsigned long long>(v));
  return buffer;
}

TEST(EightDigitConversions, BothLanesAtTheirEdgesAndAtRandom) {
  std::vector<std::uint64_t> values = {0,    1,    9,     10,    99,     100,      999,
                                       1000, 9999, 10000, 99999, 100000, 12345678, 87654321};
  for (std::uint64_t p = 1; p < 100000000; p *= 10) {
    values.push_back(p - 1);
    values.push_back(p);
    values.push_back(p + 1);
    values.push_back(99999999 / p * p);
  }
  values.push_back(99999999);
  std::mt19937_64 rng(0x5EED0003);
  for (int i = 0; i < 20000; ++i) values.push_back(rng() % 100000000);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uint64_t first = values[i];
    const std::uint64_t second = values[values.size() - 1 - i];
    ASSERT_EQ(digitText(fixedfield::eightDigitsInOrder(first)), eightDigits(first)) << first;
#if defined(__SSE2__)
    const __m128i lanes = fixedfield::eightDigitsPerLane(first, second);
    std::uint64_t bytes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), lanes);
    ASSERT_EQ(digitText(bytes[0]) + digitText(bytes[1]), eightDigits(first) + eightDigits(second))
        << first << " " << second;
#endif
  }
}

TEST(FieldPlans, DigitCountOfEveryPowerOfTenAndItsNeighbours) {
  for (std::size_t k = 0; k + 1 < 16; ++k) {
    const std::uint64_t p = fixedfield::kIntegerPowersOf10[k];
    for (const std::uint64_t q : {p - 1, p, p + 1}) {
      if (q == 0) continue;
      const auto expected = static_cast<unsigned>(std::to_string(q).size());
      EXPECT_EQ(fixedfield::decimalDigits(q, static_cast<double>(q)), expected) << q;
    }
  }
  EXPECT_EQ(fixedfield::decimalDigits(0, 0.0), 1u);  // 0 counts as one digit: the "0" before the point
}

template <int Width, int Decimals>
struct ConstantField {
  static constexpr int kWidth = Width;
  static constexpr int kDecimals = Decimals;
  static_assert(fixedfield::makePlan(Width, Decimals).limit > 0);  // the table route takes it
};

// Every field of the system's layouts, and the corners of the route's range: 1 and 8 columns
// before the point, 1 and 7 decimals, 4 and 16 columns in all.
using Fields =
    std::tuple<ConstantField<5, 1>, ConstantField<5, 2>, ConstantField<6, 1>, ConstantField<7, 1>,
               ConstantField<7, 2>, ConstantField<7, 3>, ConstantField<8, 1>, ConstantField<8, 2>,
               ConstantField<8, 3>, ConstantField<9, 1>, ConstantField<9, 3>, ConstantField<9, 4>,
               ConstantField<9, 5>, ConstantField<9, 6>, ConstantField<10, 5>, ConstantField<10, 7>,
               ConstantField<11, 2>, ConstantField<11, 5>, ConstantField<12, 7>, ConstantField<13, 5>,
               ConstantField<13, 7>, ConstantField<8, 5>, ConstantField<15, 7>, ConstantField<14, 6>,
               ConstantField<4, 1>, ConstantField<4, 2>, ConstantField<9, 7>, ConstantField<16, 7>,
               ConstantField<10, 1>, ConstantField<12, 3>, ConstantField<6, 4>>;

template <typename Write>
std::string guarded(int width, Write write) {
  constexpr std::size_t kGuard = 32;
  std::string buffer(kGuard + static_cast<std::size_t>(width) + kGuard, '#');
  write(buffer.data() + kGuard);
  const std::size_t end = kGuard + static_cast<std::size_t>(width);
  if (buffer.find_first_not_of('#') < kGuard || buffer.find_last_not_of('#') >= end)
    return "wrote outside the field: " + buffer;
  return buffer.substr(kGuard, static_cast<std::size_t>(width));
}

double pow10(int n) {
  double p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// The values a field is checked on, each with its neighbours a few ulps either way and both signs.
std::vector<double> valuesFor(int width, int decimals, std::mt19937_64& rng) {
  const int columns = width - decimals - 1;
  const double unit = pow10(decimals);
  std::vector<double> centres = {
      0.0,        1e-300,    std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
      0.5 / unit, 1.0 / unit};
  // Where the text gains a column, from the "0" before the point to one column too many.
  for (int n = 0; n <= columns + 1; ++n) centres.push_back(pow10(n) - 0.5 / unit);
  // The largest q the route takes and the first it leaves; 2^52 scaled back.
  centres.push_back((pow10(columns + decimals) - 1) / unit);
  centres.push_back(pow10(columns + decimals) / unit);
  centres.push_back(0x1p52 / unit);
  // Where q reaches 8 digits (the head gets digits of its own), and decimals that round up into
  // the next integer (with 7 decimals the integer part then takes one more).
  centres.push_back((1e7 - 0.5) / unit);
  centres.push_back(1e7 / unit);
  for (int i = 0; i < 40; ++i) {
    const auto k = static_cast<double>(rng() % static_cast<std::uint64_t>(pow10(columns)));
    centres.push_back(k + 1 - 0.5 / unit);
    centres.push_back(k + 1 - 0.25 / unit);
  }
  // Halfway points with every count of digits, and values exactly halfway in binary.
  for (int digits = 1; digits <= columns + decimals; ++digits)
    for (int i = 0; i < 40; ++i) {
      const auto k = static_cast<double>(rng() % static_cast<std::uint64_t>(pow10(digits)));
      centres.push_back((k + 0.5) / unit);
    }
  for (int bits = 1; bits <= 52; ++bits) {
    const std::uint64_t odd = (rng() >> (64 - bits)) | 1;
    centres.push_back(std::ldexp(static_cast<double>(odd), -(decimals + 1)));
  }
  // Anything in the field's range.
  for (int i = 0; i < 400; ++i)
    centres.push_back(std::uniform_real_distribution<double>(0, pow10(columns))(rng) /
                      pow10(static_cast<int>(rng() % static_cast<std::uint64_t>(columns + 1))));

  std::vector<double> values = {std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()};
  for (double c : centres) {
    double v = c;
    for (int i = 0; i < 4; ++i) v = std::nextafter(v, 0.0);
    for (int i = 0; i < 9; ++i, v = std::nextafter(v, std::numeric_limits<double>::infinity()))
      values.push_back(v);
  }
  const std::size_t unsigned_ = values.size();
  for (std::size_t i = 0; i < unsigned_; ++i) values.push_back(-values[i]);
  return values;
}

// The route with the composition in the integer registers, which targets without SSE2 take.
void formatPortably(char* out, int width, int decimals, double value) {
  if (!fixedfield::tryFormatPlannedField<true>(out, fixedfield::makePlan(width, decimals), value))
    formatFixedWide(out, width, decimals, value);
}

template <typename Field>
void expectSameAsReference(std::mt19937_64& rng, int& failures) {
  constexpr int w = Field::kWidth;
  constexpr int d = Field::kDecimals;
  for (double v : valuesFor(w, d, rng)) {
    const std::string compiled = guarded(w, [v](char* out) { formatFixedField<w, d>(out, v); });
    const std::string exact = guarded(w, [v](char* out) { formatFixedExact(out, w, d, v); });
    const std::string runTime = guarded(w, [v](char* out) { formatFixed(out, w, d, v); });
    const std::string lookedUp = guarded(w, [v](char* out) {
      if (!fixedfield::tryFormatPlannedField(out, fixedfield::kFieldPlans[w * fixedfield::kPlanDecimals + d],
                                             v))
        formatFixedWide(out, w, d, v);
    });
    const std::string portable = guarded(w, [v](char* out) { formatPortably(out, w, d, v); });
    if ((compiled != exact || runTime != exact || lookedUp != exact || portable != exact) &&
        ++failures <= 20) {
      char text[64];
      std::snprintf(text, sizeof text, "%.17g (%a)", v, v);
      ADD_FAILURE() << "F" << w << "." << d << " of " << text << ": compiled \"" << compiled
                    << "\", formatFixed \"" << runTime << "\", plan looked up \"" << lookedUp
                    << "\", portable \"" << portable << "\", reference \"" << exact << "\"";
    }
  }
}

TEST(FixedFieldConstant, EveryFieldAgreesWithTheReferenceRoute) {
  std::mt19937_64 rng(0x5EED0004);
  int failures = 0;
  std::apply([&](auto... field) { (expectSameAsReference<decltype(field)>(rng, failures), ...); }, Fields{});
  EXPECT_EQ(failures, 0);
}

// A few results worked out by hand, so that the comparison above is not only with itself.
TEST(FixedFieldConstant, HandWorkedResults) {
  struct Case {
    double value;
    const char* f13_7;
    const char* f9_4;
    const char* f11_2;
  };
  const Case cases[] = {
      {0.0, "    0.0000000", "   0.0000", "       0.00"},
      {-0.0, "    0.0000000", "   0.0000", "       0.00"},
      {-0.00000000004, "    0.0000000", "   0.0000", "       0.00"},
      {-0.125, "   -0.1250000", "  -0.1250", "      -0.12"},  // 0.125 is exactly halfway: to even
      {179.99999999996, "  180.0000000", " 180.0000", "     180.00"},
      {-9999.9999999, "-9999.9999999", "*********", "  -10000.00"},
      {-9999.99999996, "*************", "*********", "  -10000.00"},  // rounds to 5 digits
      {-99999.9, "*************", "*********", "  -99999.90"},
      {12345678.0, "*************", "*********", "12345678.00"},
      {-1234567.5, "*************", "*********", "-1234567.50"},
      {-12345678.0, "*************", "*********", "***********"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(guarded(13, [&](char* out) { formatFixedField<13, 7>(out, c.value); }), c.f13_7) << c.value;
    EXPECT_EQ(guarded(9, [&](char* out) { formatFixedField<9, 4>(out, c.value); }), c.f9_4) << c.value;
    EXPECT_EQ(guarded(11, [&](char* out) { formatFixedField<11, 2>(out, c.value); }), c.f11_2) << c.value;
  }
}

}  // namespace
}  // namespace vantrix::testing
