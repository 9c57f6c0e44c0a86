// Placing a navigation sample on GPS time of day, integrating the height, thinning the samples to
// the output interval and writing the sample lines (docs/processing.md, "The sample stage").
#pragma once

#include <array>
#include <cstdint>

#include "busformat/Scales.h"
#include "state/RunClock.h"
#include "state/TimeMarkState.h"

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

// A sample less than this after the last output step (hours: single-precision 1.0e-6) is dropped
// by the time-advance guard.
inline constexpr double kTimeAdvanceGuard = 9.999999974752427e-07;
// The status word of a unit in navigation mode and nothing else; the first such sample gets the
// column header.
inline constexpr std::int16_t kNavigationOnlyStatus = 0x0080;
// A time of day this much before the last output step's has passed midnight (time running
// backwards within a day is caught by the time-advance guard long before). Before the first step
// the time of day is compared with the PC time, and samples before the first time mark carry the
// time tag alone: a difference there says nothing about midnight.
inline constexpr double kMidnightFallBackHours = 12.0;

// The first two steps of every sample, shared by processSample and the batches of quiet samples
// (run/SampleBatch), which keep the state in locals.

// The roll-over sum of the time tags once a sample's tag follows `prevTag`: a smaller tag wrapped.
inline double rolloverAfter(double rollover, double tag, double prevTag) {
  if (tag - prevTag < 0) rollover = rollover + scale::kRolloverPeriod;
  return rollover;
}

// The vertical channel, once two time marks are known: `thr` is taken back a day when it lies
// past the latest hour of a run, and the height integrated from the vertical velocity over the
// step since the previous sample (a step across midnight taken back by a day), or restarted at the
// sample's own height before the start time, at the first sample and at the second time mark.
inline double integrateHeight(double& thr, double intHeight, std::int64_t timeMarks, double gpsTime,
                              double prevGpsTime, double h, double vel3, double startTime) {
  if (timeMarks < kTimeMarksForGpsStep) return intHeight;
  if (timeMarks == kTimeMarksForGpsStep) intHeight = h;
  if (thr > kLatestRunHour) thr = thr - scale::kHoursPerDay;
  double step = gpsTime - prevGpsTime;
  if (step > scale::kSecondsPerDay) step = step - scale::kSecondsPerDay;
  if (step < -scale::kSecondsPerDay) step = step + scale::kSecondsPerDay;
  if (thr < startTime || prevGpsTime <= 0) return h;
  return intHeight + vel3 * step;
}

// Handles one sample; false when the run stops (the sample lay beyond the stop time).
[[nodiscard]] bool processSample(RunState& run, RunOutputs& out, SampleSource source);

// The three-letter mode text chosen by the bits of the status word.
const char* modeText(std::int16_t status);

// The three figure-of-merit digits (each shown in a one-column field).
std::array<std::int32_t, 3> fomDigits(std::int16_t fom);

}  // namespace vantrix
