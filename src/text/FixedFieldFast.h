// The common case of a fixed-point field `Fw.d`, composed in registers: 1 to 7 decimals, 1 to 8
// columns before the point, at most 16 columns in all. formatFixedWide takes every other case and
// the values whose rounding this route cannot decide alone.
//
// It is inline so that a caller that knows the field at compile time gets every shift and mask
// as a constant. It runs for every fixed-point field of every line.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vantrix {

// `Fw.d` for the fields and values that formatFixed's register route leaves (FieldFormat.cpp).
void formatFixedWide(char* out, int width, int decimals, double value);

namespace fixedfield {

inline constexpr std::uint64_t kBytes30 = 0x3030303030303030;  // "0" in every byte
inline constexpr std::uint64_t kBytes10 = 0x1010101010101010;  // "0" ^ blank in every byte

inline constexpr double kPowersOf10[8] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
inline constexpr std::uint64_t kIntegerPowersOf10[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// Indexed by the number n of leading blank columns among the 8 before the point (0 to 8): what
// turns the "0" of those columns into blanks (xor), and the "-" put in the last of them (or,
// blank | 0x0D = "-"). Two loads instead of a chain of shifts and masks on every field.
inline constexpr auto kBlankColumns = [] {
  std::array<std::uint64_t, 9> masks{};
  for (unsigned n = 1; n <= 8; ++n)
    masks[n] = (n == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1) & kBytes10;
  return masks;
}();
inline constexpr auto kMinusColumn = [] {
  std::array<std::uint64_t, 9> masks{};
  for (unsigned n = 1; n <= 8; ++n) masks[n] = std::uint64_t{0x0D} << (8 * (n - 1));
  return masks;
}();

// The decimal digits of v as byte values 0 to 9, the units digit in the highest byte, the others
// before it in memory order. Each step splits every lane x into x / k (low half) and x % k (high
// half) at once, as (x << s) + (x / k) * (1 - (k << s)).
inline std::uint64_t fourDigitBytes(std::uint64_t v) {  // v < 10^4, digits in bytes 4 to 7
  const std::uint64_t hundreds = (v * 5243) >> 19;      // v / 100
  const std::uint64_t pairs = (v << 16) + hundreds * (1 - (std::uint64_t{100} << 16));
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F;  // lane / 10
  return ((pairs << 8) + tens * (1 - (std::uint64_t{10} << 8))) << 32;
}

inline std::uint64_t eightDigitBytes(std::uint64_t v) {  // v < 10^8, digits in bytes 0 to 7
  const std::uint64_t upper = (v * 0xD1B71759) >> 45;    // v / 10000
  const std::uint64_t merged = (v << 32) + upper * (1 - (std::uint64_t{10000} << 32));
  const std::uint64_t hundreds = ((merged * 10486) >> 20) & 0x0000007F0000007F;  // lane / 100
  const std::uint64_t pairs = (merged << 16) + hundreds * (1 - (std::uint64_t{100} << 16));
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;  // lane / 10
  return (pairs << 8) + tens * (1 - (std::uint64_t{10} << 8));
}

inline void store8(char* out, std::uint64_t v) { std::memcpy(out, &v, 8); }
inline void store4(char* out, std::uint64_t v) {
  const auto low = static_cast<std::uint32_t>(v);
  std::memcpy(out, &low, 4);
}

// Writes the field and returns true, or returns false, having written nothing, for what it leaves
// to formatFixedWide: other fields, values outside its range or too wide for the field, and values
// so near a halfway point that the double product below cannot tell the side.
[[gnu::always_inline]] inline bool tryFormatFixed(char* out, int width, int decimals, double value) {
  const int integerColumns = width - decimals - 1;
  if (decimals < 1 || decimals > 7 || integerColumns < 1 || integerColumns > 8 || width < 4) return false;
  const auto d = static_cast<unsigned>(decimals);
  const auto columns = static_cast<unsigned>(integerColumns);

  // The magnitude times 10^d as a double lies within half an ulp of the exact product, so it
  // rounds to the same integer q unless it is within an ulp of a halfway point; that margin also
  // holds every value whose 18-digit expansion reads as halfway. Off that margin, scaled + 0.5
  // truncates to q (the margin is tested beside it, off the path to the digits).
  const double scaled = std::fabs(value) * kPowersOf10[d];
  if (!(scaled < 1e15)) return false;  // also NaN and infinity
  const auto q = static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled + 0.5));
  const auto whole = static_cast<double>(static_cast<std::int64_t>(scaled));
  const double offHalf = (scaled - whole) - 0.5;  // exact near 0
  if (std::fabs(offHalf) <= scaled * 0x1p-52) return false;

  // The digits before the point (units digit in byte 7) and the text of the decimals (in the
  // last d bytes). When q has at most 8 digits, one conversion of q gives them all: always so in
  // a field of at most 9 columns, and the usual case of the wider fields with up to 5 decimals
  // (velocities, heights), which take it first. Otherwise wider fields convert the integer part
  // and the decimals apart; up to 5 columns before the point, 4 digits (and a sign) are what the
  // values of the system need, and a fifth digit goes to the general route. A larger q does not
  // fit the field either way.
  std::uint64_t integerDigits;
  std::uint64_t fractionText;
  if ((width <= 9 || d <= 5) && q < 100000000) {
    const std::uint64_t digits = eightDigitBytes(q);
    integerDigits = digits << (8 * d);
    fractionText = digits | kBytes30;
  } else if (width <= 9) {
    return false;
  } else {
    const std::uint64_t integerPart = q / kIntegerPowersOf10[d];  // a constant divisor when inlined
    const std::uint64_t fraction = q - integerPart * kIntegerPowersOf10[d];
    const bool narrow = columns <= 5;
    if (integerPart >= (narrow ? 10000u : 100000000u)) return false;
    integerDigits = narrow ? fourDigitBytes(integerPart) : eightDigitBytes(integerPart);
    fractionText = (d <= 4 ? fourDigitBytes(fraction) : eightDigitBytes(fraction)) | kBytes30;
  }

  // The 8 columns before the point: digits left of the first one shown become blanks, then "-"
  // before that one. The units digit shows as "0" for a value below 1 only when the field has a
  // column to spare for it. No branch on the sign: the signs in a column follow no pattern.
  const auto sign = static_cast<unsigned>(std::signbit(value) & (q != 0));
  const bool zeroBeforePoint = columns >= 1 + sign;
  const auto leading = static_cast<unsigned>(
      std::countr_zero(integerDigits | (std::uint64_t{zeroBeforePoint} << 56)) >> 3);  // 8 for none
  if (8 - leading + sign > columns) return false;  // too long for the field
  std::uint64_t integerText = (integerDigits | kBytes30) ^ kBlankColumns[leading];
  integerText |= kMinusColumn[leading] & (0 - std::uint64_t{sign});

  // The field from the two texts: its first 8 columns (or all, when narrower) and its last 8.
  std::uint64_t head = integerText >> (8 * (8 - columns));
  if (columns < 8) head |= std::uint64_t{'.'} << (8 * columns);
  if (columns < 7) head |= (fractionText >> (8 * (8 - d))) << (8 * (columns + 1));
  if (width < 8) {
    store4(out, head);
    store4(out + width - 4, head >> (8 * (width - 4)));
    return true;
  }
  const std::uint64_t tail = ((integerText >> (8 * d)) >> 8) | (std::uint64_t{'.'} << (8 * (7 - d))) |
                             (fractionText & ~((std::uint64_t{1} << (8 * (8 - d))) - 1));
  store8(out, head);
  store8(out + width - 8, tail);
  return true;
}

}  // namespace fixedfield

// `Fw.d` for a field known at compile time: the register route with its constants folded, the
// general routes for what it leaves.
template <int Width, int Decimals>
[[gnu::always_inline]] inline void formatFixedField(char* out, double value) {
  if (!fixedfield::tryFormatFixed(out, Width, Decimals, value)) formatFixedWide(out, Width, Decimals, value);
}

}  // namespace vantrix
