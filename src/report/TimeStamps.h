// Date and time stamps for the tracks: the run's first day plus the sample time.
//
// The sample time counts hours of GPS time of day from the run's first day (24 more for each
// following day). The stamps are therefore GPS time, not UTC: they run ahead of UTC by the leap
// seconds (18 s since 2017), and carry the "Z" that KML and GPX ask for.
#pragma once

#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "runfiles/ConsoleLog.h"

namespace vantrix::report {

// std::llround for |x| below 2^52 (the times here are at most 3.6e12 ms): the same value,
// without the library call that was a good part of a stamp's cost. The fraction x - trunc(x) is
// exact, so comparing it with one half rounds exactly as llround does (halves away from zero).
inline long long roundToInteger(double x) {
  long long whole = static_cast<long long>(x);
  double fraction = x - static_cast<double>(whole);
  return fraction >= 0.5 ? whole + 1 : fraction <= -0.5 ? whole - 1 : whole;
}

// Days from 1970-01-01 to `date` (proleptic Gregorian calendar).
long long daysFromCivil(const runfiles::CivilDate& date);
runfiles::CivilDate civilFromDays(long long days);

// "2024-05-14" for the date.
std::string isoDate(const runfiles::CivilDate& date);

class TimeStamper {
 public:
  // `shiftMs` is taken off every stamp (the leap seconds, for UTC stamps).
  explicit TimeStamper(const runfiles::CivilDate& firstDay, long long shiftMs = 0)
      : days_(daysFromCivil(firstDay)), shiftMs_(shiftMs) {}
  // Writes "YYYY-MM-DDThh:mm:ss.sssZ" (24 characters) for `hours` after the first day's start,
  // to the millisecond. Returns 0 and writes nothing when the time is not a number or lies more
  // than a million hours away.
  std::size_t write(double hours, char* out) const;

 private:
  long long days_;
  long long shiftMs_;
  // The last day written and its text, so that most stamps only format the time of day.
  mutable long long cachedDay_ = std::numeric_limits<long long>::min();
  mutable char cachedDate_[11] = {};
};

}  // namespace vantrix::report
