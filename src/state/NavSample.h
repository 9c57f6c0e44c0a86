// One decoded navigation message.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "busformat/RecordLayout.h"
#include "busformat/Scales.h"
#include "busformat/WordFunctions.h"

namespace vantrix {

// Written by the navigation decoder (decode/Navigation) for each navigation message; read by the
// sample stage (output/SampleStage). At an averaged output step the sample stage overwrites the
// velocities and accelerations with their averages; the next message decodes them afresh.
// The short names are the unit's own; the payload words are drawn in busformat/RecordLayout.h.
//
// The decoder turns into numbers only what every sample uses: the time tag, the height, the
// velocities and accelerations and the status word. Position, attitude, ang9, mode and figure of
// merit only reach output lines, a small share of the samples: the accessors below decode them
// from the message's payload words, kept here, when a line asks for them (the same function of
// the same words as a decoding at every message would be).
struct NavSample {
  double tag = 0.0;      // s: the unit's time tag, wrapping every 4.194368 s
  double prevTag = 0.0;  // s: tag of the navigation message before
  double h = 0.0;        // m: height
  double vel1 = 0.0;     // m/s: the first velocity component besides the vertical one
  double vel2 = 0.0;     // m/s: the second one
  double vel3 = 0.0;     // m/s: vertical velocity, positive up
  double acc1 = 0.0;     // m/s^2: acceleration components, as the velocities
  double acc2 = 0.0;
  double acc3 = 0.0;        // m/s^2: vertical, gravity included
  std::int16_t status = 0;  // status bits: the mode text and the start of navigation

  // The payload words of the latest navigation message, merged into those of the messages before
  // when it carried fewer than 32 (all zero before the first).
  PayloadBuffer words{};

  // Latitude in degrees. A sine beyond +-1 has no latitude: not-a-number with its sign bit clear,
  // on every platform.
  double lat() const {
    const double sine = long32(word(21), word(22)) * scale::kSineOfLatitudeStep;
    const double radians =
        (sine >= -1.0 && sine <= 1.0) ? std::asin(sine) : std::numeric_limits<double>::quiet_NaN();
    return radians * scale::kDegreesPerRadian;
  }
  double lon() const { return long32(word(23), word(24)) * scale::kLongitudeStep; }  // degrees
  double roll() const { return iswap(word(10)) * scale::kAngleStep; }                // degrees
  double pitch() const { return iswap(word(11)) * scale::kAngleStep; }               // degrees
  double hdg() const { return iswap(word(12)) * scale::kAngleStep; }                 // degrees: heading
  // degrees: the angle in payload word 9 (decoded for the velocity file, which shows it less hdg)
  double ang9() const { return iswap(word(9)) * scale::kAngleStep; }
  std::int16_t mode() const { return iswap(word(1)); }  // raw mode word, shown in the console line
  std::int16_t fom() const { return iswap(word(26)); }  // raw figure-of-merit word, three digits

 private:
  // Payload words are numbered from 1, as drawn in busformat/RecordLayout.h.
  StoredWord word(int n) const { return words[static_cast<std::size_t>(n - 1)]; }
};

}  // namespace vantrix
