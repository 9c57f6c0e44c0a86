#include "text/FieldFormat.h"

#include "text/FixedFieldPlan.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace vantrix {
namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of `v` so that they end just before `end`; returns their count.
int writeDigitsBackwards(char* end, std::uint64_t v) {
  char* p = end;
  while (v >= 100) {
    const auto pair = static_cast<unsigned>(v % 100) * 2;
    v /= 100;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  }
  if (v >= 10) {
    const auto pair = static_cast<unsigned>(v) * 2;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  } else {
    *--p = static_cast<char>('0' + v);
  }
  return static_cast<int>(end - p);
}

void fillStars(char* out, int width) { std::memset(out, '*', static_cast<std::size_t>(width)); }

// Composes the field from the rounded magnitude given as a digit string: `digits` holds the
// magnitude times 10^decimals without leading zeros ("" or "0" for zero is not passed here).
void composeFixed(char* out, int width, int decimals, bool negative, const char* digits, int count) {
  const int intDigits = count > decimals ? count - decimals : 0;
  const int fracFromDigits = count < decimals ? count : decimals;
  int length = intDigits + 1 + decimals + (negative ? 1 : 0);
  bool leadingZero = false;
  if (intDigits == 0) {
    // A "0" before the point only when the field has a column to spare for it.
    leadingZero = length + 1 <= width;
    if (leadingZero) ++length;
  }
  if (length > width) {
    fillStars(out, width);
    return;
  }
  char* p = out;
  const int pad = width - length;
  std::memset(p, ' ', static_cast<std::size_t>(pad));
  p += pad;
  if (negative) *p++ = '-';
  if (leadingZero) *p++ = '0';
  std::memcpy(p, digits, static_cast<std::size_t>(intDigits));
  p += intDigits;
  *p++ = '.';
  const int zeros = decimals - fracFromDigits;
  std::memset(p, '0', static_cast<std::size_t>(zeros));
  p += zeros;
  std::memcpy(p, digits + intDigits, static_cast<std::size_t>(fracFromDigits));
}

// Zero of either sign, and any value that rounds to zero: no sign, "0" before the point when
// there is room for it.
void composeZero(char* out, int width, int decimals) { composeFixed(out, width, decimals, false, "", 0); }

// NaN and infinity: left-aligned text, "-" when the sign bit is set, all "*" when too narrow.
void composeSpecial(char* out, int width, double value) {
  const char* text = std::isnan(value) ? "NaN" : "Inf";
  const bool negative = std::signbit(value);
  const int length = 3 + (negative ? 1 : 0);
  if (length > width) {
    fillStars(out, width);
    return;
  }
  char* p = out;
  if (negative) *p++ = '-';
  std::memcpy(p, text, 3);
  p += 3;
  std::memset(p, ' ', static_cast<std::size_t>(width - length));
}

// Fixed-count digit writers for the fast route: no loop, short dependency chains.
inline void writeTwo(char* p, std::uint32_t v) { std::memcpy(p, kDigitPairs + 2 * v, 2); }

inline void writeEight(char* p, std::uint32_t v) {  // v < 10^8, exactly 8 digits with leading zeros
  const std::uint32_t high = v / 10000;
  const std::uint32_t low = v % 10000;
  writeTwo(p, high / 100);
  writeTwo(p + 2, high % 100);
  writeTwo(p + 4, low / 100);
  writeTwo(p + 6, low % 100);
}

inline void writeSixteen(char* p, std::uint64_t v) {  // v < 10^16, exactly 16 digits
  writeEight(p, static_cast<std::uint32_t>(v / 100000000));
  writeEight(p + 8, static_cast<std::uint32_t>(v % 100000000));
}

// Division by 10^d (d <= 15) of a value below 2^50 as a multiplication: m = ceil(2^k / 10^d)
// with k = 50 + ceil(log2 10^d) gives floor(q m / 2^k) = floor(q / 10^d) for every q < 2^50.
struct Divisor {
  Uint128 multiplier;
  int shift;
};

constexpr std::array<Divisor, 16> kDivideByPowerOf10 = [] {
  std::array<Divisor, 16> table{};
  Uint128 power = 1;
  for (auto& entry : table) {
    int log2Ceil = 0;
    while ((Uint128{1} << log2Ceil) < power) ++log2Ceil;
    entry.shift = 50 + log2Ceil;
    entry.multiplier = ((Uint128{1} << entry.shift) + power - 1) / power;
    power *= 10;
  }
  return table;
}();

// Blanks in out[0, count) by at most two overlapping fixed-size stores.
void fillBlanks(char* out, int count) {
  static constexpr char kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const auto n = static_cast<std::size_t>(count);
  if (n >= 8) {
    if (n > 16) {
      std::memset(out, ' ', n);
      return;
    }
    std::memcpy(out, kBlanks, 8);
    std::memcpy(out + n - 8, kBlanks, 8);
  } else if (n >= 4) {
    std::memcpy(out, kBlanks, 4);
    std::memcpy(out + n - 4, kBlanks, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = ' ';
  }
}

// The fast route's composition: the rounded magnitude q (times 10^decimals, q < 2^50),
// decimals <= 15. Everything is stored straight into the field, right to left: the decimals
// (split off by a multiplication, so that they and the integer digits are two short, independent
// chains), the point, the integer digits or the "0" before the point, the sign, the blanks.
void composeFast(char* out, int width, int decimals, bool negative, std::uint64_t q) {
  const auto d = static_cast<std::size_t>(decimals);
  const Divisor& divisor = kDivideByPowerOf10[d];
  const auto integerPart = static_cast<std::uint64_t>((Uint128{q} * divisor.multiplier) >> divisor.shift);
  const std::uint64_t fraction = q - integerPart * fixedfield::kIntegerPowersOf10[d];

  int intDigits = 0;
  if (integerPart != 0) {
    const int bits = 64 - std::countl_zero(integerPart);
    // 1233 / 4096 is log10(2) to five digits, close enough that the shift gives floor(bits * log10 2)
    // for every bit count up to 64: a number of `bits` bits has that many decimal digits or one
    // more, and the one comparison below tells which.
    const int guess = (bits * 1233) >> 12;  // the digit count or one less
    intDigits =
        guess + (integerPart >= fixedfield::kIntegerPowersOf10[static_cast<std::size_t>(guess)] ? 1 : 0);
  }
  const bool sign = negative && q != 0;  // a value rounded to zero has no sign
  int length = intDigits + 1 + decimals + (sign ? 1 : 0);
  const bool leadingZero = intDigits == 0 && length + 1 <= width;
  if (leadingZero) ++length;
  if (length > width) {
    fillStars(out, width);
    return;
  }

  // The decimals. The fixed-count writers may put zeros left of them, inside the field; those
  // columns are all written again below.
  char* p = out + width;
  if (decimals <= 8 && width >= 8) {
    writeEight(p - 8, static_cast<std::uint32_t>(fraction));
  } else if (width >= 16) {
    writeSixteen(p - 16, fraction);
  } else {
    std::uint64_t f = fraction;
    char* at = p;
    for (int k = decimals; k >= 2; k -= 2) {
      at -= 2;
      writeTwo(at, static_cast<std::uint32_t>(f % 100));
      f /= 100;
    }
    if (decimals & 1) *--at = static_cast<char>('0' + f);
  }
  p -= decimals;
  *--p = '.';
  if (intDigits != 0) {
    p -= writeDigitsBackwards(p, integerPart);
  } else if (leadingZero) {
    *--p = '0';
  }
  if (sign) *--p = '-';
  fillBlanks(out, static_cast<int>(p - out));
}

}  // namespace

void formatInteger(char* out, int width, int minDigits, std::int64_t value) {
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char buffer[kMaxFieldWidth + 24];
  char* end = buffer + sizeof buffer;
  int count = writeDigitsBackwards(end, magnitude);
  if (minDigits > count) {
    if (minDigits > width) {
      fillStars(out, width);
      return;
    }
    const int zeros = minDigits - count;
    std::memset(end - count - zeros, '0', static_cast<std::size_t>(zeros));
    count = minDigits;
  }
  const int length = count + (negative ? 1 : 0);
  if (length > width) {
    fillStars(out, width);
    return;
  }
  const int pad = width - length;
  std::memset(out, ' ', static_cast<std::size_t>(pad));
  char* p = out + pad;
  if (negative) *p++ = '-';
  std::memcpy(p, end - count, static_cast<std::size_t>(count));
}

void formatFixedExact(char* out, int width, int decimals, double value) {
  if (std::isnan(value) || std::isinf(value)) {
    composeSpecial(out, width, value);
    return;
  }
  if (value == 0.0) {
    composeZero(out, width, decimals);
    return;
  }
  const bool negative = value < 0;
  const double magnitude = std::fabs(value);

  // 18 significant digits, correctly rounded from the exact binary value: d.ddd...e±x.
  char sci[40];
  const auto result = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific, 17);
  char digits18[18];
  digits18[0] = sci[0];
  std::memcpy(digits18 + 1, sci + 2, 17);
  int exponent = 0;
  std::from_chars(sci + 20 + (sci[20] == '+' ? 1 : 0), result.ptr, exponent);

  // Significant digits down to the rounding position, capped at 16.
  const long kept = static_cast<long>(exponent) + 1 + decimals;
  if (kept + 1 > width) {  // the point and these digits alone are wider than the field
    fillStars(out, width);
    return;
  }
  const int cap = kept > 16 ? 16 : static_cast<int>(kept);
  if (cap < 0) {  // below a tenth of the last decimal: rounds to zero
    composeZero(out, width, decimals);
    return;
  }

  // Round the 18 digits to `cap` digits, half to even, judged on the digits that follow.
  char rounded[kMaxFieldWidth + 2];
  std::memcpy(rounded + 1, digits18, static_cast<std::size_t>(cap));
  rounded[0] = '0';
  const char first = digits18[cap];
  bool restZero = true;
  for (int i = cap + 1; i < 18; ++i) restZero = restZero && digits18[i] == '0';
  const int lastDigit = cap > 0 ? digits18[cap - 1] - '0' : 0;
  const bool up = first > '5' || (first == '5' && (!restZero || (lastDigit & 1)));
  int count = cap + 1;  // with the carry column in front
  if (up) {
    int i = cap;
    while (rounded[i] == '9') rounded[i--] = '0';
    ++rounded[i];
  }
  // Digit positions beyond the 16th significant digit are written as "0".
  for (long i = cap; i < kept; ++i) rounded[count++] = '0';

  const char* start = rounded;
  while (count > 0 && *start == '0') {
    ++start;
    --count;
  }
  if (count == 0) {
    composeZero(out, width, decimals);
    return;
  }
  composeFixed(out, width, decimals, negative, start, count);
}

void formatFixed(char* out, int width, int decimals, double value) {
  // The fields of the system's layouts get the route compiled with their plan as constants; any
  // other field of its range the same route with its plan looked up.
  if (static_cast<unsigned>(width) < fixedfield::kPlanWidths &&
      static_cast<unsigned>(decimals) < fixedfield::kPlanDecimals) {
    const auto field = static_cast<std::size_t>(width * fixedfield::kPlanDecimals + decimals);
    switch (field) {
#define VANTRIX_FIXED_FIELD(w, d) \
  case (w)*fixedfield::kPlanDecimals + (d): return formatFixedField<w, d>(out, value);
      VANTRIX_FIXED_FIELD(5, 1)
      VANTRIX_FIXED_FIELD(5, 2)
      VANTRIX_FIXED_FIELD(6, 1)
      VANTRIX_FIXED_FIELD(7, 1)
      VANTRIX_FIXED_FIELD(7, 2)
      VANTRIX_FIXED_FIELD(7, 3)
      VANTRIX_FIXED_FIELD(8, 1)
      VANTRIX_FIXED_FIELD(8, 2)
      VANTRIX_FIXED_FIELD(8, 3)
      VANTRIX_FIXED_FIELD(9, 1)
      VANTRIX_FIXED_FIELD(9, 3)
      VANTRIX_FIXED_FIELD(9, 4)
      VANTRIX_FIXED_FIELD(9, 5)
      VANTRIX_FIXED_FIELD(9, 6)
      VANTRIX_FIXED_FIELD(10, 5)
      VANTRIX_FIXED_FIELD(10, 7)
      VANTRIX_FIXED_FIELD(11, 2)
      VANTRIX_FIXED_FIELD(11, 5)
      VANTRIX_FIXED_FIELD(12, 7)
      VANTRIX_FIXED_FIELD(13, 5)
      VANTRIX_FIXED_FIELD(13, 7)
#undef VANTRIX_FIXED_FIELD
      default: break;
    }
    if (fixedfield::tryFormatPlannedField(out, fixedfield::kFieldPlans[field], value)) return;
  }
  formatFixedWide(out, width, decimals, value);
}

void formatFixedWide(char* out, int width, int decimals, double value) {
  // 10^(15-d) for the decimals the fast route takes: below it the scaled value has at most 15
  // digits, so the 16-digit cap never applies and the integer part fits 64 bits.
  static constexpr double kLimits[16] = {1e15, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9, 1e8,
                                         1e7,  1e6,  1e5,  1e4,  1e3,  1e2,  1e1, 1e0};
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF || decimals > 15 || decimals < 0) {
    formatFixedExact(out, width, decimals, value);
    return;
  }
  if (biased == 0 && significand == 0) {
    composeZero(out, width, decimals);
    return;
  }
  const double magnitude = negative ? -value : value;
  if (!(magnitude < kLimits[decimals])) {
    formatFixedExact(out, width, decimals, value);
    return;
  }
  int shift;  // magnitude = significand * 2^-shift
  if (biased == 0) {
    shift = 1074;
  } else {
    significand |= std::uint64_t{1} << 52;
    shift = 1075 - biased;
  }
  if (shift > 120) {  // below 2^-67: rounds to zero for any decimals taken here
    composeZero(out, width, decimals);
    return;
  }
  // magnitude < 10^15 < 2^52, so shift >= 1.
  const Uint128 scaled =
      Uint128{significand} * fixedfield::kIntegerPowersOf10[static_cast<std::size_t>(decimals)];
  std::uint64_t q = static_cast<std::uint64_t>(scaled >> shift);
  const Uint128 remainder = scaled & ((Uint128{1} << shift) - 1);
  const Uint128 half = Uint128{1} << (shift - 1);
  if (remainder == half) {
    q += q & 1;  // exactly halfway: to the even neighbour
  } else {
    // Within the error of an 18-digit expansion of the halfway point, the 18 digits decide,
    // not the exact value: leave those to the reference route.
    const Uint128 distance = remainder > half ? remainder - half : half - remainder;
    if (distance <= (scaled >> 56) + 1) {
      formatFixedExact(out, width, decimals, value);
      return;
    }
    if (remainder > half) ++q;
  }
  composeFast(out, width, decimals, negative, q);
}

void formatText(char* out, int width, std::string_view value) {
  const auto w = static_cast<std::size_t>(width);
  if (value.size() >= w) {
    std::memcpy(out, value.data(), w);
    return;
  }
  const std::size_t pad = w - value.size();
  std::memset(out, ' ', pad);
  std::memcpy(out + pad, value.data(), value.size());
}

}  // namespace vantrix
