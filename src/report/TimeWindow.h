// The stretch of the run that the report shows (--from, --to): sample times in hours.
#pragma once

#include <cmath>
#include <optional>

namespace vantrix::report {

struct TimeWindow {
  std::optional<double> from, to;
  bool contains(double t) const {
    if (!from && !to) return true;
    if (std::isnan(t)) return false;
    return (!from || t >= *from) && (!to || t <= *to);
  }
};

}  // namespace vantrix::report
