/*
 * Converts between calendar dates and day numbers with integer arithmetic alone, and checks a date
 * by converting it there and back.
 */
#include "synth/CivilDate.h"

namespace vantrix::synth {

// Days are counted in 400-year eras starting on 1 March, so that the leap day ends a year.
std::int64_t daysFromCivil(const CivilDate& d) {
  const std::int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (d.month + 9) % 12;  // March = 0
  // Days before month mp in a year starting in March: 0 for March, 31 for April, 61 for May.
  const std::int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // The corrections take out the leap days before dividing: day 1460, the first leap day of an
  // era, gives 1459 / 365 = 3 and not 4.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return CivilDate{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

bool isValidDate(const CivilDate& d) {
  if (d.year < 1900 || d.year > 2200 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  // A day past the end of its month comes back as another date: 30 February 2024 returns as 1
  // March.
  return civilFromDays(daysFromCivil(d)) == d;
}

}  // namespace vantrix::synth
