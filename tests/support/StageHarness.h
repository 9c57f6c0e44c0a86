// Drives the sample stage directly: one run state, memory sinks for the console and the three
// files, and samples placed at a chosen GPS time of day.
#pragma once

#include <cmath>
#include <cstdint>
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

// A sample's line fields come from its payload words (at navword's positions): these set the
// words that the unit would send for a value, the nearest step of the field's scale.
inline void setPayloadWord(NavSample& s, int position, std::int32_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  s.words[static_cast<std::size_t>(position)] = {static_cast<std::uint8_t>(bits >> 8),
                                                 static_cast<std::uint8_t>(bits)};
}
inline void setPayloadPair(NavSample& s, int position, std::int64_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  setPayloadWord(s, position, static_cast<std::int32_t>(bits >> 16));
  setPayloadWord(s, position + 1, static_cast<std::int32_t>(bits & 0xFFFF));
}
inline void setLatitude(NavSample& s, double degrees) {  // as the sine
  setPayloadPair(s, navword::kSineOfLatitude,
                 std::llround(std::sin(degrees / 57.29577951309679) / (2.0 / 2147483647)));
}
inline void setLongitude(NavSample& s, double degrees) {
  setPayloadPair(s, navword::kLongitude, std::llround(degrees / (180.0 / 2147483647)));
}
// Roll, pitch, heading and ang9: -180 to 180 degrees in steps of 180/32767.
inline void setAngle(NavSample& s, int position, double degrees) {
  setPayloadWord(s, position, static_cast<std::int32_t>(std::lround(degrees / (180.0 / 32767))));
}
inline void setAttitude(NavSample& s, double roll, double pitch, double hdg) {
  setAngle(s, navword::kRoll, roll);
  setAngle(s, navword::kPitch, pitch);
  setAngle(s, navword::kHeading, hdg);
}
inline void setMode(NavSample& s, std::int16_t mode) { setPayloadWord(s, navword::kMode, mode); }
inline void setFom(NavSample& s, std::int16_t fom) { setPayloadWord(s, navword::kFigureOfMerit, fom); }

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
