// One decoded navigation message, and the payload words it was decoded from.
#pragma once

#include <array>
#include <cstdint>

#include "buslog/WordFunctions.h"

namespace vantrix {

inline constexpr int kPayloadBufferWords = 32;  // the largest message of the bus

// The words of the latest message of one kind: a short message overwrites only the words it
// carries, the others keep the values of earlier messages.
using PayloadBuffer = std::array<StoredWord, kPayloadBufferWords>;

struct NavSample {
  double tag = 0.0;      // s
  double prevTag = 0.0;  // s: tag of the navigation message before
  double lat = 0.0;      // degrees
  double lon = 0.0;      // degrees
  double h = 0.0;        // m
  double roll = 0.0;     // degrees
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
};

}  // namespace vantrix
