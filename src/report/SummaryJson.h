// summary.json: the run's facts for scripts: recording, date, the run summary's fields, time span,
// line counts per file and the event list.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "runfiles/ConsoleLog.h"

namespace vantrix::report {

struct FileCount {
  std::string file;
  bool present = false;
  std::size_t lines = 0;                 // complete lines in the file
  std::size_t linesInWindow = 0;         // of them, within --from/--to
  double firstTimeH = 0, lastTimeH = 0;  // of the lines in the window (NaN when none)
  bool cutLastLine = false;
};

struct ReportFacts {
  std::optional<runfiles::ConsoleLog> console;
  std::optional<double> fromH, toH;
  std::vector<FileCount> files;
  std::vector<const runfiles::ConsoleEvent*> events;  // the events within the window
  std::size_t csvRows = 0, trackPoints = 0, trackSegments = 0;
  // The navigation quality: the recording read (or not, and why), its navigation samples, the
  // coordinates lines it gave the words of.
  bool quality = false;
  std::string qualityRecording, qualityWhy;
  std::size_t qualitySamples = 0, qualityLines = 0;
  std::vector<std::string> warnings;
  // The programs that made the run (from its job.json, when vantrix-job made it) and this report.
  std::map<std::string, std::string> versions;
  struct Dropout {
    double fromH, toH;  // the last line before it and the first after it
  };
  std::vector<Dropout> dropouts;  // of the coordinates lines, in time order
  // Why the run, though it exited 0, is no usable result (runfiles/RunWarnings.h).
  std::vector<std::string> runWarnings;
  std::size_t detailFiles = 0;  // in report-data/
  std::uint64_t detailBytes = 0;
};

nlohmann::ordered_json summaryJson(const ReportFacts& facts);

// A value for JSON: the number, or null when it is missing or not finite.
nlohmann::ordered_json jsonNumber(double value);

}  // namespace vantrix::report
