// One decoded navigation message.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "busformat/Scales.h"

namespace vantrix {

// Written by the navigation decoder (decode/Navigation) for each navigation message; read by the
// sample stage (output/SampleStage). At an averaged output step the sample stage overwrites the
// velocities and accelerations with their averages; the next message decodes them afresh.
// The short names are the unit's own; the payload words are drawn in busformat/RecordLayout.h.
struct NavSample {
  double tag = 0.0;             // s: the unit's time tag, wrapping every 4.194368 s
  double prevTag = 0.0;         // s: tag of the navigation message before
  double sineOfLatitude = 0.0;  // as decoded: the word value times its step
  double lon = 0.0;             // degrees: longitude
  double h = 0.0;               // m: height
  double roll = 0.0;            // degrees
  double pitch = 0.0;           // degrees
  double hdg = 0.0;             // degrees: heading
  double vel1 = 0.0;            // m/s: the first velocity component besides the vertical one
  double vel2 = 0.0;            // m/s: the second one
  double vel3 = 0.0;            // m/s: vertical velocity, positive up
  double acc1 = 0.0;            // m/s^2: acceleration components, as the velocities
  double acc2 = 0.0;
  double acc3 = 0.0;        // m/s^2: vertical, gravity included
  double ang9 = 0.0;        // degrees: the angle in payload word 9; the velocity file shows it less hdg
  std::int16_t mode = 0;    // raw mode word, shown in the console sample line
  std::int16_t fom = 0;     // raw figure-of-merit word, shown as three digits
  std::int16_t status = 0;  // status bits: the mode text and the start of navigation

  // Latitude in degrees. Only output lines need it, a small share of the samples, so the arcsine
  // is taken when the line is written rather than for every message. A sine beyond +-1 has no
  // latitude: not-a-number with its sign bit clear, on every platform.
  double lat() const {
    const double radians = (sineOfLatitude >= -1.0 && sineOfLatitude <= 1.0)
                               ? std::asin(sineOfLatitude)
                               : std::numeric_limits<double>::quiet_NaN();
    return radians * scale::kDegreesPerRadian;
  }
};

}  // namespace vantrix
