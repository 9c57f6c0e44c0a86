#include "run/FieldFormat.h"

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

constexpr std::array<std::uint64_t, 20> kPowersOf10 = [] {
  std::array<std::uint64_t, 20> p{};
  std::uint64_t v = 1;
  for (auto& x : p) {
    x = v;
    v *= 10;
  }
  return p;
}();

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
void composeFixed(char* out, int width, int decimals, bool negative, const char* digits,
                  int count) {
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
void composeZero(char* out, int width, int decimals) {
  composeFixed(out, width, decimals, false, "", 0);
}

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
  const Uint128 scaled = Uint128{significand} * kPowersOf10[static_cast<std::size_t>(decimals)];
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
  if (q == 0) {
    composeZero(out, width, decimals);
    return;
  }
  char buffer[24];
  char* end = buffer + sizeof buffer;
  const int count = writeDigitsBackwards(end, q);
  composeFixed(out, width, decimals, negative, end - count, count);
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
