// The fixed-point field `Fw.d` for 1 to 7 decimals, 1 to 8 columns before the point and 4 to 16
// columns in all: one route, driven by a small set of per-field constants (`FieldPlan`). A field
// known at compile time gets its plan as constants (formatFixedField); a field given at run time
// looks it up in kFieldPlans. Values the route cannot decide alone (too wide for the field, too
// near a halfway point, NaN, infinity) go to formatFixedWide.
//
// The field is composed in one 16-byte vector and stored as two overlapping pieces, so the digits
// never go back to the integer registers: the digits of two numbers of up to 8 digits side by
// side, the point put in by masks, leading zeros turned into blanks and "-" by one table entry.
// It is inline so that the compile-time fields get every constant folded; it runs for every
// fixed-point field of every line.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantrix {

// `Fw.d` for the fields and values the table route leaves (FieldFormat.cpp).
void formatFixedWide(char* out, int width, int decimals, double value);

namespace fixedfield {

inline constexpr int kPlanWidths = 17;   // 0 to 16 columns
inline constexpr int kPlanDecimals = 8;  // 0 to 7 decimals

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

// 16 bytes as two 64-bit words, byte 0 first in memory (the low byte of `low`).
struct Bytes16 {
  std::uint64_t low;
  std::uint64_t high;
};

inline constexpr void setByte(Bytes16& b, int i, std::uint64_t value) {
  (i < 8 ? b.low : b.high) |= value << (8 * (i & 7));
}

// The field is written as two pieces of 8 columns: the head, columns 0 to 7, and the tail, the
// last 8 columns, w - 8 to w - 1, stored second, over the head where they overlap. Byte i of the
// vector is column i of the head (i < 8) or column w - 16 + i of the tail. The tail holds the
// digits of T = q mod 10^7 with a zero in front (7 - d digits before the point, d after it), so
// the digits left of the point are shifted one byte down to make room for it. The head needs
// only its first w - 8 columns, all before the point: the digits of q / 10^7, moved to the front
// of 8 by a multiplication. Fields of fewer than 8 columns lie in the tail alone and are stored
// from it as two pieces of 4.
//
// Blank patterns: for each first tail column (w - 8, -4 to 8), sign and number of leading blank
// columns n (0 to 8), what turns the "0" of columns 0 to n-1 into blanks (xor 0x10) and column
// n-1 into "-" when negative (xor 0x1D), in both pieces.
inline constexpr int kTailStarts = 13;  // w - 8 from -4 to 8
inline constexpr auto kBlankPatterns = [] {
  std::array<Bytes16, kTailStarts * 2 * 9> table{};
  for (int start = -4; start <= 8; ++start)
    for (int sign = 0; sign <= 1; ++sign)
      for (int n = 0; n <= 8; ++n) {
        Bytes16 b{};
        for (int i = 0; i < 16; ++i) {
          const int column = i < 8 ? i : start + i - 8;
          if (column < 0 || column >= n) continue;
          setByte(b, i, (sign != 0 && column == n - 1) ? ('0' ^ '-') : ('0' ^ ' '));
        }
        table[static_cast<std::size_t>(((start + 4) * 2 + sign) * 9 + n)] = b;
      }
  return table;
}();
inline constexpr std::uint8_t kNoPattern = 0xFF;  // the field has no room for the value's sign

struct alignas(64) FieldPlan {
  Bytes16 shiftedDigits;     // the bytes that take the digit one byte up (left of the point)
  Bytes16 placedDigits;      // the bytes that take the digit in place
  Bytes16 text;              // "0" in every byte, "." where the point goes
  double scale;              // 10^d
  double limit;              // 10^(c + d) - 1: q must stay below it; 0 where the route does not apply
  double roundingBound;      // off the rounded q by less than this: q is decided (0.5 less a margin)
  std::uint64_t headAlign;   // 10^(16 - w): q / 10^7 times this has its digits first of 8
  std::uint64_t shortShift;  // fewer than 8 columns: 8 * (8 - w), the bits before column 0
  std::uint8_t width;
  bool sevenDecimals;  // q / 10^7 is the integer part of the magnitude, with at most a carry
  // Indexed by sign * 17 + the number of digits of q: the blank pattern, or kNoPattern.
  std::uint8_t pattern[2 * 17];
};

inline constexpr FieldPlan makePlan(int width, int decimals) {
  FieldPlan plan{};
  const int columns = width - decimals - 1;
  if (decimals < 1 || decimals >= kPlanDecimals || columns < 1 || columns > 8 || width < 4) return plan;
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  double limit = scale;
  for (int i = 0; i < columns; ++i) limit *= 10;
  limit -= 1;
  // The product's error bound: an ulp of the largest q the field takes (see tryFormatPlannedField).
  double margin = 0x1p-52;
  for (double bound = 1; bound <= limit; bound *= 2) margin *= 2;
  std::uint64_t headAlign = 1;
  for (int i = width; i < 16; ++i) headAlign *= 10;
  plan.scale = scale;
  plan.limit = limit;
  plan.roundingBound = 0.5 - margin;
  plan.headAlign = width >= 8 ? headAlign : 0;
  plan.shortShift = width >= 8 ? 0 : static_cast<std::uint64_t>(8 * (8 - width));
  plan.width = static_cast<std::uint8_t>(width);
  plan.sevenDecimals = decimals == 7;

  for (int i = 0; i < 8; ++i) {  // the head: digits only
    setByte(plan.placedDigits, i, 0xFF);
    setByte(plan.text, i, '0');
  }
  const int pointAt = 8 + 7 - decimals;
  for (int i = 8; i < 16; ++i) {  // the tail: 7 - d digits, the point, d decimals
    if (i > pointAt) setByte(plan.placedDigits, i, 0xFF);
    if (i < pointAt) setByte(plan.shiftedDigits, i, 0xFF);
    setByte(plan.text, i, i == pointAt ? '.' : '0');
  }
  const int start = width - 8 < -4 ? -4 : width - 8;
  for (int sign = 0; sign <= 1; ++sign)
    for (int digits = 0; digits <= 16; ++digits) {
      const int shownSign = digits == 0 ? 0 : sign;  // a value rounded to zero has no sign
      const int zeroBeforePoint = columns >= 1 + shownSign ? 1 : 0;
      const int integerDigits = digits - decimals;
      const int shown = integerDigits > zeroBeforePoint ? integerDigits : zeroBeforePoint;
      const int leading = columns - shown;
      plan.pattern[sign * 17 + digits] =
          leading < shownSign ? kNoPattern
                              : static_cast<std::uint8_t>(((start + 4) * 2 + shownSign) * 9 + leading);
    }
  return plan;
}

inline constexpr auto kFieldPlans = [] {
  std::array<FieldPlan, kPlanWidths * kPlanDecimals> plans{};
  for (int w = 0; w < kPlanWidths; ++w)
    for (int d = 0; d < kPlanDecimals; ++d)
      plans[static_cast<std::size_t>(w * kPlanDecimals + d)] = makePlan(w, d);
  return plans;
}();

// Decimal digit counts by the highest set bit of q: each bit position has one or two, told
// apart by one comparison.
struct DigitsAtBit {
  std::uint64_t threshold;  // q at or above it has one digit more
  std::uint64_t digits;     // of the least q with this highest bit
};
inline constexpr auto kDigitsAtBit = [] {
  std::array<DigitsAtBit, 64> table{};
  for (int bit = 0; bit < 64; ++bit) {
    const std::uint64_t least = std::uint64_t{1} << bit;
    std::size_t digits = 1;
    while (digits < 20 && kIntegerPowersOf10[digits] <= least) ++digits;
    table[static_cast<std::size_t>(bit)] = {digits < 20 ? kIntegerPowersOf10[digits] : ~std::uint64_t{0},
                                            digits};
  }
  return table;
}();

// The number of decimal digits of q >= 1, given q also as a double (whose exponent is the
// highest set bit: no bit scan, which is slow on some processors); 1 for q = 0.
inline unsigned decimalDigits(std::uint64_t q, double rounded) {
  const auto highestBit = ((std::bit_cast<std::uint64_t>(rounded) >> 52) - 1023) & 63;  // 1 for 0
  const DigitsAtBit& at = kDigitsAtBit[highestBit];
  return static_cast<unsigned>(at.digits + (q >= at.threshold ? 1 : 0));
}

// The digits of v < 10^8 as byte values, most significant in byte 0 (SWAR on one register).
inline std::uint64_t eightDigitsInOrder(std::uint64_t v) {
  const std::uint64_t upper = (v * 0xD1B71759) >> 45;  // v / 10000
  const std::uint64_t merged = (v << 32) + upper * (1 - (std::uint64_t{10000} << 32));
  const std::uint64_t hundreds = ((merged * 10486) >> 20) & 0x0000007F0000007F;  // lane / 100
  const std::uint64_t pairs = (merged << 16) + hundreds * (1 - (std::uint64_t{100} << 16));
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;  // lane / 10
  return (pairs << 8) + tens * (1 - (std::uint64_t{10} << 8));
}

inline std::uint64_t placeLane(std::uint64_t digits, std::uint64_t shifted, std::uint64_t placed,
                               std::uint64_t text, std::uint64_t pattern) {
  return (((digits >> 8) & shifted) | (digits & placed) | text) ^ pattern;
}

// The two pieces from the head's and the tail's values without SSE2, in the integer registers.
inline Bytes16 fieldPiecesPortable(std::uint64_t head, std::uint64_t tail, const FieldPlan& plan,
                                   unsigned pattern) {
  const Bytes16& x = kBlankPatterns[pattern];
  return {placeLane(eightDigitsInOrder(head), plan.shiftedDigits.low, plan.placedDigits.low, plan.text.low,
                    x.low),
          placeLane(eightDigitsInOrder(tail), plan.shiftedDigits.high, plan.placedDigits.high, plan.text.high,
                    x.high)};
}

inline void storePiecesPortable(char* out, const FieldPlan& plan, Bytes16 pieces) {
  if (plan.width >= 8) {
    std::memcpy(out, &pieces.low, 8);
    std::memcpy(out + plan.width - 8, &pieces.high, 8);
  } else {
    const auto first = static_cast<std::uint32_t>(pieces.high >> plan.shortShift);
    const auto last = static_cast<std::uint32_t>(pieces.high >> 32);
    std::memcpy(out, &first, 4);
    std::memcpy(out + plan.width - 4, &last, 4);
  }
}

#if defined(__SSE2__)
inline __m128i load16(const Bytes16& b) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&b)); }

// The digits of two values below 10^8, one per 64-bit lane, as byte values, most significant
// first. Each step splits every lane x into x / k (lower half) and x % k (upper half): into
// 4-digit groups (32-bit lanes), pairs (16-bit lanes), digits (bytes).
inline __m128i eightDigitsPerLane(std::uint64_t first, std::uint64_t second) {
  const __m128i values = _mm_set_epi64x(static_cast<long long>(second), static_cast<long long>(first));
  const __m128i upper =
      _mm_srli_epi64(_mm_mul_epu32(values, _mm_set1_epi32(static_cast<int>(0xD1B71759))), 45);
  const __m128i lower = _mm_sub_epi32(values, _mm_mul_epu32(upper, _mm_set1_epi32(10000)));
  const __m128i groups = _mm_or_si128(upper, _mm_slli_epi64(lower, 32));                      // < 10^4
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(groups, _mm_set1_epi32(5243)), 3);  // / 100
  const __m128i rest = _mm_sub_epi16(groups, _mm_mullo_epi16(hundreds, _mm_set1_epi32(100)));
  const __m128i pairs = _mm_or_si128(hundreds, _mm_slli_epi32(rest, 16));  // < 100
  const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));       // / 10
  // tens + (pairs - 10 tens) * 256 in each 16-bit lane, as one multiplication
  // (kept in a register: the compiler would otherwise spell the multiplication as four shifts and
  // additions, which are more operations and a longer chain)
  __m128i tensWeight = _mm_set1_epi16(10 * 256 - 1);
  __asm__("" : "+x"(tensWeight));
  return _mm_sub_epi16(_mm_slli_epi16(pairs, 8), _mm_mullo_epi16(tens, tensWeight));
}
#endif

// Writes the field and returns true, or returns false, having written nothing, for what it
// leaves to formatFixedWide: fields outside its range, values too wide for the field, NaN,
// infinity, and values so near a halfway point that the double product cannot tell the side.
// Portable picks the composition in the integer registers, which targets without SSE2 take
// (and the tests, to check it here).
template <bool Portable = false>
[[gnu::always_inline]] inline bool tryFormatPlannedField(char* out, const FieldPlan& plan, double value) {
  // q is the magnitude times 10^d rounded to the nearest integer. Adding 2^52 rounds the scaled
  // double to an integer, which then sits in the low bits of the sum, and taking 2^52 off again
  // gives that integer as a double, so that scaled - rounded is the exact distance to it. The
  // product is rounded once, and rounding is monotonic: it lies on the same side of a halfway
  // point as the exact product, or on it (halfway points below 2^52 are doubles). A value whose
  // 18-digit expansion reads as halfway is within 5e-18 of it relatively, less than half an ulp,
  // so its product lands on the halfway point. Off halfway, q is what the reference route gives;
  // the margin (an ulp of the field's largest q) widens the band left to the general route
  // beyond that need, and values too large for the field go there too.
  constexpr double kTwoTo52 = 0x1p52;
  const double signedScaled = value * plan.scale;
  const double scaled = std::fabs(signedScaled);
  const double biased = scaled + kTwoTo52;
  const double rounded = biased - kTwoTo52;
  const double offRounded = std::fabs(scaled - rounded);                           // at most 0.5, exact
  if (!(scaled < plan.limit) || !(offRounded < plan.roundingBound)) return false;  // also NaN, infinity
  const std::uint64_t q = std::bit_cast<std::uint64_t>(biased) - std::bit_cast<std::uint64_t>(kTwoTo52);

  // Blanks and sign from the digit count of q, beside the digit conversion. Off halfway, q > 0
  // exactly when scaled > 0.5: a value rounded to zero shows no sign.
  const unsigned pattern = plan.pattern[(signedScaled < -0.5 ? 17u : 0u) + decimalDigits(q, rounded)];
  if (pattern == kNoPattern) return false;  // no column left for the "-"

  // The head's value is q / 10^7, moved to the front of 8 digits; the tail's q mod 10^7.
  std::uint64_t head = 0;
  std::uint64_t tail = q;
  if (plan.sevenDecimals) {
    // With 7 decimals q / 10^7 is the integer part k of the magnitude, taken from the value
    // beside the product instead of divided out of q after it. k * 10^7 is a double, so the
    // rounded product lies between k * 10^7 and (k + 1) * 10^7: only a carry to k + 1 is left.
    auto upper = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::fabs(value)));  // < 10^8
    tail = q - upper * 10000000;
    if (tail >= 10000000) {
      ++upper;
      tail -= 10000000;
    }
    head = upper * plan.headAlign;
  } else if (q >= 10000000) {
    // Below 10^7 (usual in the fields of up to 5 decimals) the head is 0 and nothing is divided.
    const std::uint64_t upper = q / 10000000;  // q < 10^15: at most 8 digits
    head = upper * plan.headAlign;
    tail = q - upper * 10000000;
  }
#if defined(__SSE2__)
  if constexpr (!Portable) {
    const __m128i digits = eightDigitsPerLane(head, tail);
    const __m128i placed = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(digits, 8), load16(plan.shiftedDigits)),
                                        _mm_and_si128(digits, load16(plan.placedDigits)));
    const __m128i text =
        _mm_xor_si128(_mm_or_si128(placed, load16(plan.text)), load16(kBlankPatterns[pattern]));
    if (plan.width >= 8) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), text);
      // The high half by movhps, which takes any alignment.
      _mm_storeh_pi(reinterpret_cast<__m64*>(out + plan.width - 8), _mm_castsi128_ps(text));
    } else {
      const __m128i tailPiece = _mm_srli_si128(text, 8);
      const int first = _mm_cvtsi128_si32(
          _mm_srl_epi64(tailPiece, _mm_cvtsi64_si128(static_cast<long long>(plan.shortShift))));
      const int last = _mm_cvtsi128_si32(_mm_srli_si128(text, 12));
      std::memcpy(out, &first, 4);
      std::memcpy(out + plan.width - 4, &last, 4);
    }
    return true;
  }
#endif
  storePiecesPortable(out, plan, fieldPiecesPortable(head, tail, plan, pattern));
  return true;
}

}  // namespace fixedfield

// `Fw.d` for a field known at compile time: the route with its plan as constants, the general
// routes for what it leaves (and for fields outside its range).
template <int Width, int Decimals>
[[gnu::always_inline]] inline void formatFixedField(char* out, double value) {
  static constexpr fixedfield::FieldPlan kPlan = fixedfield::makePlan(Width, Decimals);
  if constexpr (kPlan.limit > 0) {
    if (fixedfield::tryFormatPlannedField(out, kPlan, value)) return;
  }
  formatFixedWide(out, Width, Decimals, value);
}

}  // namespace vantrix
