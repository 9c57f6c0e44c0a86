/*
 * Turns sample hours into time stamps and converts between calendar dates and day numbers. A
 * stamper holds its first day as a day number; write() splits the shifted milliseconds into whole
 * days and time of day, and calls civilFromDays() only when the day differs from the cached one.
 * That cache changes inside a const method with no lock, so a stamper belongs to one thread.
 */
#include "report/TimeStamps.h"

#include <cmath>
#include <cstdio>

namespace vantrix::report {
namespace {

void twoDigits(char* out, long long value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

// The day count algorithms of H. Hinnant's "chrono-Compatible Low-Level Date Algorithms".
long long daysFromCivil(const runfiles::CivilDate& date) {
  long long y = date.year - (date.month <= 2 ? 1 : 0);
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long m = date.month;
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 gives era 4, year of era 369 (years start in March) and doy 306: 584388 + 135080 -
  // 719468 = 0.
  return era * 146097 + doe - 719468;
}

runfiles::CivilDate civilFromDays(long long days) {
  days += 719468;
  long long era = (days >= 0 ? days : days - 146096) / 146097;
  long long doe = days - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1;
  long long m = mp + (mp < 10 ? 3 : -9);
  return {static_cast<int>(y + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

std::string isoDate(const runfiles::CivilDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::size_t TimeStamper::write(double hours, char* out) const {
  // Written as a negated test so that NaN, which fails every comparison, is turned away too.
  if (!(std::fabs(hours) <= 1e6)) return 0;
  long long ms = roundToInteger(hours * 3600000.0) - shiftMs_;
  long long dayMs = 86400000;
  // Rounds down, so times before the first day keep a positive time of day: hours 0 with an 18000
  // ms shift gives day -1 and 23:59:42.000.
  long long day = (ms >= 0 ? ms : ms - dayMs + 1) / dayMs;
  long long inDay = ms - day * dayMs;
  if (day != cachedDay_) {
    runfiles::CivilDate date = civilFromDays(days_ + day);
    if (date.year < 0 || date.year > 9999) return 0;
    std::snprintf(cachedDate_, sizeof cachedDate_, "%04d-%02d-%02d", date.year, date.month, date.day);
    cachedDay_ = day;
  }
  std::memcpy(out, cachedDate_, 10);
  out[10] = 'T';
  twoDigits(out + 11, inDay / 3600000);
  out[13] = ':';
  twoDigits(out + 14, inDay / 60000 % 60);
  out[16] = ':';
  twoDigits(out + 17, inDay / 1000 % 60);
  out[19] = '.';
  long long milli = inDay % 1000;
  out[20] = static_cast<char>('0' + milli / 100);
  twoDigits(out + 21, milli % 100);
  out[23] = 'Z';
  return 24;
}

}  // namespace vantrix::report
