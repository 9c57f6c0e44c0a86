// Sample times as clock times, for the report, the job tool and other readers of a run. The
// run's files count hours of GPS time of day from the run's first day, 24 more for each day after
// it; people read and type "09:40:00", and "d+1 00:02:10" past midnight.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrix::runfiles {

// "hh:mm:ss" with `decimals` (0 to 3) digits of seconds after a point; "d+N " before it on the
// N-th day after the first (and "d-N " before it). Rounded to the last digit shown, so 9.9999999 h
// reads "10:00:00". Empty for a time that is not a finite number.
std::string clockTime(double hours, int decimals = 0);

// Hours from "H" or "H.hhh" (decimal hours) or a clock time "hh:mm", "hh:mm:ss" or
// "hh:mm:ss.s..." (hours may pass 23 for the days after the first), optionally after "d+N "
// for the N-th day after the first. No value for anything else (minutes or seconds of 60 and
// more, signs inside the clock time, trailing text).
std::optional<double> parseTime(std::string_view text);

}  // namespace vantrix::runfiles
