// Placing a navigation sample on GPS time of day, integrating the height, thinning the samples to
// the output interval and writing the sample lines (docs/processing.md, "The sample stage").
#pragma once

#include <array>
#include <cstdint>

#include "busformat/Scales.h"

namespace vantrix {

struct RunState;
struct RunOutputs;

// Where processSample is called from: right after a decoded navigation message, or from the
// dispatch of another wanted subaddress (which adds nothing to the averaging sums).
enum class SampleSource { Navigation, OtherWanted };

// An output step is due when more than the output interval less a small margin has passed since
// the last one (in PC time of day): this threshold, in hours.
constexpr double stepThreshold(double outputIntervalSeconds) {
  constexpr double kStepMarginSeconds = 0.0010000000474974513;  // single-precision 0.001
  return (outputIntervalSeconds - kStepMarginSeconds) * scale::kHoursPerSecond;
}

// Handles one sample; false when the run stops (the sample lay beyond the stop time).
[[nodiscard]] bool processSample(RunState& run, RunOutputs& out, SampleSource source);

// The three-letter mode text chosen by the bits of the status word.
const char* modeText(std::int16_t status);

// The three figure-of-merit digits (each shown in a one-column field).
std::array<std::int32_t, 3> fomDigits(std::int16_t fom);

}  // namespace vantrix
