// Proleptic Gregorian calendar arithmetic for the PC clock and the GPS week.
#pragma once

#include <cstdint>

namespace vantrix::synth {

struct CivilDate {
  int year = 2024;
  int month = 5;  // 1..12
  int day = 14;   // 1..31

  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Days since 1970-01-01 (negative before).
std::int64_t daysFromCivil(const CivilDate& d);
CivilDate civilFromDays(std::int64_t days);
bool isValidDate(const CivilDate& d);

// Floor division and the matching non-negative remainder.
inline std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
inline std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

}  // namespace vantrix::synth
