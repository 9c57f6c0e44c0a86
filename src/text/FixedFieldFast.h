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
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantrix {

// `Fw.d` for the fields and values that formatFixed's register route leaves (FieldFormat.cpp).
void formatFixedWide(char* out, int width, int decimals, double value);

namespace fixedfield {

inline constexpr std::uint64_t kBytes30 = 0x3030303030303030;  // "0" in every byte
inline constexpr std::uint64_t kBytes10 = 0x1010101010101010;  // "0" ^ blank in every byte

inline constexpr double kPowersOf10[8] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
// 10^0 to 10^19, every power of ten a 64-bit unsigned integer holds.
inline constexpr auto kIntegerPowersOf10 = [] {
  std::array<std::uint64_t, 20> p{};
  std::uint64_t v = 1;
  for (auto& x : p) {
    x = v;
    v *= 10;
  }
  return p;
}();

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

// ---------------------------------------------------------------------------------------------
// The route of a field known at compile time, for `Fw.d` with 2 to 7 columns before the point and
// 1 to 7 decimals, at least 8 columns in all: every field of the file lines but F11.2 takes it.
// Fewer steps than tryFormatFixed, which has to keep its shifts general. With 8 columns before
// the point, counting them by comparisons costs more than it saves (measured on F11.2), and
// tryFormatFixed stays.

// The 16 decimal digits of high * 10^8 + low (both below 10^8) as byte values 0 to 9, most
// significant first in memory order: the first 8 bytes in `first`, the last 8 in `last`. With SSE2
// (the x86-64 baseline) both halves go through the vector unit's multipliers side by side, which
// here costs about half of two eightDigitBytes on the integer multiplier; elsewhere it is those two.
struct SixteenDigits {
  std::uint64_t first;
  std::uint64_t last;
};
inline SixteenDigits sixteenDigitBytes(std::uint64_t high, std::uint64_t low) {
#if defined(__SSE2__)
  // One value per 64-bit lane; each step splits every lane as eightDigitBytes does: into 4-digit
  // groups (32-bit lanes), pairs (16-bit lanes), digits (bytes).
  const __m128i values = _mm_set_epi64x(static_cast<long long>(low), static_cast<long long>(high));
  const __m128i upper =
      _mm_srli_epi64(_mm_mul_epu32(values, _mm_set1_epi32(static_cast<int>(0xD1B71759))), 45);
  const __m128i lower = _mm_sub_epi32(values, _mm_mul_epu32(upper, _mm_set1_epi32(10000)));
  const __m128i groups = _mm_or_si128(upper, _mm_slli_epi64(lower, 32));                      // < 10^4
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(groups, _mm_set1_epi32(5243)), 3);  // / 100
  const __m128i rest = _mm_sub_epi16(groups, _mm_mullo_epi16(hundreds, _mm_set1_epi32(100)));
  const __m128i pairs = _mm_or_si128(hundreds, _mm_slli_epi32(rest, 16));  // < 100
  const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));       // / 10
  // tens + (pairs - 10 tens) * 256 in each 16-bit lane, as one multiplication
  const __m128i digits =
      _mm_sub_epi16(_mm_slli_epi16(pairs, 8), _mm_mullo_epi16(tens, _mm_set1_epi16(10 * 256 - 1)));
  return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits)),
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits)))};
#else
  return {eightDigitBytes(high), eightDigitBytes(low)};
#endif
}

template <int Width, int Decimals>
inline constexpr bool kConstantFieldRoute =
    Width >= 8 && Decimals >= 1 && Decimals <= 7 && Width - Decimals - 1 >= 2 && Width - Decimals - 1 <= 7;

template <int Width, int Decimals>
[[gnu::always_inline]] inline bool tryFormatConstantField(char* out, double value) {
  static_assert(kConstantFieldRoute<Width, Decimals>);
  constexpr unsigned kColumns = Width - Decimals - 1;  // before the point
  constexpr unsigned kDecimals = Decimals;
  constexpr unsigned kDigits = kColumns + kDecimals;  // of q at most, 7 to 14

  // q is the magnitude times 10^d rounded to the nearest integer. Adding 2^52 rounds the scaled
  // double to an integer, which then sits in the low bits of the sum, and taking 2^52 off again
  // gives that integer as a double, so that scaled - rounded is the exact distance to it. The
  // product is rounded once, and rounding is monotonic: it lies on the same side of a halfway
  // point as the exact product, or on it (halfway points below 2^52 are doubles). A value whose
  // 18-digit expansion reads as halfway is within 5e-18 of it relatively, less than half an ulp,
  // so its product lands on the halfway point. Off halfway, q is what the reference route gives;
  // kMargin (a few ulps of the field's largest q) widens the band left to the general route
  // beyond that need, and values too large for the field go there too.
  constexpr double kScale = kPowersOf10[kDecimals];
  constexpr double kLimit = [] {
    double p = 1;
    for (unsigned i = 0; i < kDigits; ++i) p *= 10;
    return p - 1;  // q < 10^digits, so that it has at most `kDigits` digits
  }();
  constexpr double kMargin = [] {
    double m = 0x1p-52;  // 2^(e - 52) for the least power of two 2^e above kLimit
    for (double bound = 1; bound <= kLimit; bound *= 2) m *= 2;
    return m;
  }();
  constexpr double kTwoTo52 = 0x1p52;
  const double scaled = std::fabs(value) * kScale;
  const double biased = scaled + kTwoTo52;
  const double offRounded = std::fabs(scaled - (biased - kTwoTo52));      // at most 0.5, exact
  if (!(scaled < kLimit) || !(offRounded < 0.5 - kMargin)) return false;  // also NaN, infinity
  const std::uint64_t q = std::bit_cast<std::uint64_t>(biased) - std::bit_cast<std::uint64_t>(kTwoTo52);

  // integerDigits: the digits before the point, units in byte 7; fraction: the decimals' digits
  // in its last d bytes.
  // The digits above the last 8 (at most 7): none in the fields of up to 8 digits. The fields
  // with 6 or 7 decimals (time of day, latitude, longitude) mostly have them and always divide;
  // in the others (velocities, heights) they are the exception, and the division is skipped.
  std::uint64_t high = 0;
  std::uint64_t low = q;
  if (kDigits > 8 && (kDecimals >= 6 || q >= 100000000)) {
    high = q / 100000000;
    low = q - high * 100000000;
  }
  const SixteenDigits digits = sixteenDigitBytes(high, low);
  const std::uint64_t fraction = digits.last;
  const std::uint64_t integerDigits =
      (digits.last << (8 * kDecimals)) | (digits.first >> (8 * (8 - kDecimals)));

  // Leading zeros become blanks, the last of them takes the "-". How many columns the integer
  // part shows (at least the units digit: these fields always have room for a "0" before the
  // point) comes from q by comparisons beside the digit conversion, not after it; measured, that
  // is also cheaper than counting the zero bytes of the digits.
  const unsigned shown = [q]<std::size_t... K>(std::index_sequence<K...>) {
    return (1u + ... + static_cast<unsigned>(q >= kIntegerPowersOf10[kDecimals + 1 + K]));
  }
  (std::make_index_sequence<kColumns - 1>{});
  const auto sign = static_cast<std::uint64_t>(std::signbit(value) & (q != 0));
  if (sign != 0 && shown == kColumns) return false;  // no column left for the "-"
  const unsigned leading = 8 - shown;
  const std::uint64_t integerText =
      ((integerDigits | kBytes30) ^ kBlankColumns[leading]) | (kMinusColumn[leading] & (0 - sign));

  // The first 8 columns carry the field's first width - 8 (at most kColumns) columns; the last 8
  // the rest of the integer columns, the point and the decimals. Written in that order.
  constexpr std::uint64_t kFractionBytes = ~((std::uint64_t{1} << (8 * (8 - kDecimals))) - 1);
  constexpr std::uint64_t kPointAndZeros =
      (kBytes30 & kFractionBytes) | (std::uint64_t{'.'} << (8 * (7 - kDecimals)));
  const std::uint64_t head = integerText >> (8 * (8 - kColumns));
  std::uint64_t tail = (fraction & kFractionBytes) | kPointAndZeros;
  if constexpr (kDecimals < 7) tail |= integerText >> (8 * (kDecimals + 1));
  store8(out, head);
  store8(out + Width - 8, tail);
  return true;
}

}  // namespace fixedfield

// `Fw.d` for a field known at compile time: the register route with its constants folded, the
// general routes for what it leaves.
template <int Width, int Decimals>
[[gnu::always_inline]] inline void formatFixedField(char* out, double value) {
  if constexpr (fixedfield::kConstantFieldRoute<Width, Decimals>) {
    if (!fixedfield::tryFormatConstantField<Width, Decimals>(out, value))
      formatFixedWide(out, Width, Decimals, value);
  } else {
    if (!fixedfield::tryFormatFixed(out, Width, Decimals, value))
      formatFixedWide(out, Width, Decimals, value);
  }
}

}  // namespace vantrix
