// One navigation message: its payload words and the fields decoded from them.
#pragma once

#include <cstdint>

#include "busformat/RecordLayout.h"

namespace vantrix {

// Written by the navigation decoder (decode/Navigation) for each navigation message; read by the
// sample stage (output/SampleStage). At an averaged output step the sample stage overwrites the
// velocities and accelerations with their averages; the next message decodes them afresh.
// The short names are the unit's own. Every field's decoding rule is in
// decode/fields/NavigationFields.h; the fields only lines show are decoded there from `words`.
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
};

}  // namespace vantrix
