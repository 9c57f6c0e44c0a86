// Drives the sample stage directly: one run state, memory sinks for the console and the three
// files, and samples placed at a chosen GPS time of day.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "output/RunOutputs.h"
#include "output/SampleStage.h"
#include "state/RunState.h"
#include "text/TextSink.h"

namespace vantrix::testing {

inline constexpr double kHoursPerSecond = 0.0002777777777777778;

// Seconds of time of day as the stage turns them into hours.
inline double hoursOf(double seconds) { return seconds * kHoursPerSecond; }

// A sample's latitude is kept as its sine; this sets the sine whose latitude prints as `degrees`.
inline void setLatitude(NavSample& s, double degrees) {
  s.sineOfLatitude = std::sin(degrees / 57.29577951309679);
}

// Splits a sink's text into lines without their terminators (CR LF or LF).
std::vector<std::string> sinkLines(const TextSink& sink);

struct StageHarness {
  explicit StageHarness(const RunParameters& p);

  // The next sample at `seconds` of GPS time of day: the time tags stay 0 (no roll-over), so the
  // time-mark offset alone carries the time and sampleGpsTime equals `seconds` exactly.
  bool sampleAt(double seconds, SampleSource source = SampleSource::Navigation);

  std::vector<std::string> consoleLines() const { return sinkLines(console); }
  std::vector<std::string> coordinateLines() const { return sinkLines(coordinates); }
  std::vector<std::string> velocityLines() const { return sinkLines(velocity); }
  std::vector<std::string> verticalLines() const { return sinkLines(verticalTest); }

  RunState run;
  TextSink console = TextSink::memory(TextSink::LineEnd::Lf);
  TextSink coordinates = TextSink::memory(TextSink::LineEnd::CrLf);
  TextSink velocity = TextSink::memory(TextSink::LineEnd::CrLf);
  TextSink verticalTest = TextSink::memory(TextSink::LineEnd::CrLf);
  RunOutputs out;
};

}  // namespace vantrix::testing
