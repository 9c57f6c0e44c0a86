// A real becomes an integer by truncation toward zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vantrix {

// Values beyond the 32-bit range (only a damaged recording makes them) saturate, and a
// not-a-number gives 0, instead of the conversion's undefined behaviour.
inline std::int32_t truncateToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
  if (v >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

}  // namespace vantrix
