// One decoded navigation message.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vantrix {

struct NavSample {
  double tag = 0.0;             // s
  double prevTag = 0.0;         // s: tag of the navigation message before
  double sineOfLatitude = 0.0;  // as decoded: the word value times its step
  double lon = 0.0;             // degrees
  double h = 0.0;               // m
  double roll = 0.0;            // degrees
  double pitch = 0.0;
  double hdg = 0.0;
  double vel1 = 0.0;  // m/s
  double vel2 = 0.0;
  double vel3 = 0.0;  // vertical, positive up
  double acc1 = 0.0;  // m/s^2
  double acc2 = 0.0;
  double acc3 = 0.0;  // vertical, gravity included
  double ang9 = 0.0;  // degrees
  std::int16_t mode = 0;
  std::int16_t fom = 0;
  std::int16_t status = 0;

  // Latitude in degrees. Only output lines need it, a small share of the samples, so the arcsine
  // is taken when the line is written rather than for every message. A sine beyond +-1 has no
  // latitude: not-a-number with its sign bit clear, on every platform.
  double lat() const {
    const double radians = (sineOfLatitude >= -1.0 && sineOfLatitude <= 1.0)
                               ? std::asin(sineOfLatitude)
                               : std::numeric_limits<double>::quiet_NaN();
    return radians * 57.29577951309679;  // 180/3.141592653589, the unit's degrees per radian
  }
};

}  // namespace vantrix
