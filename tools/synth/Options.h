// What to generate: the flight, the bus traffic and the faults of the recording.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "synth/CivilDate.h"
#include "synth/Trajectory.h"

namespace vantrix::synth {

struct Interval {
  double start = 0;   // seconds from the start of the recording
  double length = 0;  // seconds

  bool contains(double t) const { return t >= start && t < start + length; }
};

struct Options {
  std::string output;              // file name, "-" for standard output
  std::optional<double> duration;  // seconds; default kDefaultDuration unless sizeLimit is set
  std::uint64_t sizeLimit = 0;     // bytes; 0 = none
  std::uint64_t seed = 1;

  CivilDate startDate{2024, 5, 14};                // GPS date at the start
  double startTimeOfDay = 9 * 3600.0 + 30 * 60.0;  // GPS seconds of day at the start
  std::optional<double> midnightAt;                // start so that GPS midnight falls this far in
  double pcOffset = -17.5;                         // PC clock minus GPS time, seconds
  double pcJitterMs = 3.0;                         // largest extra delay of a PC time stamp

  Origin origin;
  double runwayHeadingDeg = 263.0;

  double nav17Rate = 50.0;  // Hz, 0 = none
  double nav29Rate = 25.0;
  bool otherTraffic = true;

  std::vector<Interval> gpsOutages;   // no time marks
  std::vector<Interval> navDropouts;  // no navigation messages
  std::uint32_t garbageEvery = 0;     // 0 = never
  std::uint32_t straySyncEvery = 0;
  std::uint32_t zeroCountEvery = 0;
  std::uint32_t over32CountEvery = 0;
  std::uint32_t bigCountEvery = 0;
  bool truncateLast = false;
  bool oddLength = false;

  static constexpr double kDefaultDuration = 600.0;
  static constexpr double kLongestDuration = 500000.0;
};

struct ParseResult {
  enum class Kind { Run, Help, Version, Error };
  Kind kind = Kind::Run;
  Options options;
  std::string message;  // the error, for Kind::Error
};

ParseResult parseArguments(const std::vector<std::string>& args);
const char* helpText();

}  // namespace vantrix::synth
