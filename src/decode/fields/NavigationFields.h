// Every field of a navigation message (subaddress 17 or 29), decoded from its payload words: the
// one place that says which words a field takes, how they are read and how they are scaled.
//
// The navigation decoder (decode/Navigation) turns into numbers at once the fields every sample
// uses; the sample stage decodes the others (position, attitude, ang9, mode, figure of merit)
// only when it writes a line, a small share of the samples, from the words the sample keeps. Both
// call these functions, so a field is the same function of the same words either way. Inline
// and header-only: this folder is its own layer below the sample stage, which may not see the
// decoders themselves.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "busformat/RecordLayout.h"
#include "busformat/Scales.h"
#include "busformat/WordFunctions.h"

namespace vantrix::navfield {

// `payload` points at payload word 1 of a whole (32-word) message; the positions are navword's.
using Payload = const StoredWord*;

// The fields every sample uses.
inline double timeTag(Payload p) { return iswap256(p[navword::kTimeTag]) * scale::kTimeTagStep; }  // s
inline double height(Payload p) { return iswap(p[navword::kHeight]) * scale::kHeightStep; }        // m
inline double vel1(Payload p) {                                                                    // m/s
  return long32(p[navword::kVel1], p[navword::kVel1 + 1]) * scale::kVelocityStep;
}
inline double vel2(Payload p) {  // m/s
  return long32(p[navword::kVel2], p[navword::kVel2 + 1]) * scale::kVelocityStep;
}
inline double vel3(Payload p) {  // m/s: vertical, positive up
  return long32(p[navword::kVel3], p[navword::kVel3 + 1]) * scale::kVelocityStep;
}
inline double acc1(Payload p) { return iswap(p[navword::kAcc1]) * scale::kAccelerationStep; }  // m/s^2
inline double acc2(Payload p) { return iswap(p[navword::kAcc2]) * scale::kAccelerationStep; }  // m/s^2
inline double acc3(Payload p) {  // m/s^2: vertical, gravity included
  return iswap(p[navword::kAcc3]) * scale::kAccelerationStep;
}
inline std::int16_t status(Payload p) { return iswap(p[navword::kStatus]); }  // status bits

// The fields only lines show.
// Latitude in degrees. A sine beyond +-1 has no latitude: not-a-number with its sign bit clear, on
// every platform.
// The latitude in two steps, so that the arc sine can be taken where the line is composed.
inline double sineOfLatitude(Payload p) {
  return long32(p[navword::kSineOfLatitude], p[navword::kSineOfLatitude + 1]) * scale::kSineOfLatitudeStep;
}
inline double latitudeFromSine(double sine) {
  const double radians =
      (sine >= -1.0 && sine <= 1.0) ? std::asin(sine) : std::numeric_limits<double>::quiet_NaN();
  return radians * scale::kDegreesPerRadian;
}
inline double latitude(Payload p) { return latitudeFromSine(sineOfLatitude(p)); }
inline double longitude(Payload p) {  // degrees
  return long32(p[navword::kLongitude], p[navword::kLongitude + 1]) * scale::kLongitudeStep;
}
inline double roll(Payload p) { return iswap(p[navword::kRoll]) * scale::kAngleStep; }        // degrees
inline double pitch(Payload p) { return iswap(p[navword::kPitch]) * scale::kAngleStep; }      // degrees
inline double heading(Payload p) { return iswap(p[navword::kHeading]) * scale::kAngleStep; }  // degrees
// degrees: the angle in payload word 9 (the velocity file shows it less the heading)
inline double ang9(Payload p) { return iswap(p[navword::kAng9]) * scale::kAngleStep; }
inline std::int16_t mode(Payload p) { return iswap(p[navword::kMode]); }  // raw, shown in the console line
inline std::int16_t figureOfMerit(Payload p) {  // raw, shown as three hexadecimal digits
  return iswap(p[navword::kFigureOfMerit]);
}

}  // namespace vantrix::navfield
