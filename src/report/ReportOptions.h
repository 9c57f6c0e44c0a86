// The command line of vantrix-report.
#pragma once

#include <optional>
#include <string>

#include "files/Expected.h"

namespace vantrix::report {

struct ReportOptions {
  std::string runDir = ".";
  std::optional<std::string> outDir;     // default: runDir
  std::optional<std::string> console;    // default: runDir/console.txt when it exists
  std::optional<double> fromH, toH;      // window of sample time, hours
  bool utc = false;                      // track time stamps in UTC instead of GPS time
  int leapSeconds = 18;                  // GPS time minus UTC, for --utc
  std::optional<double> trackIntervalS;  // least time between track points
  std::optional<std::string> title;
  std::optional<std::string> recording;    // default: the one dialog.txt (or job.json) names
  std::optional<std::string> compareWith;  // an archived run folder to compare the run with
  bool describe = false;                   // print the description of every line instead
};

// Parses the arguments. Returns no options after printing --help, the problem for a bad option.
files::Expected<std::optional<ReportOptions>> parseReportOptions(int argc, char** argv);

}  // namespace vantrix::report
