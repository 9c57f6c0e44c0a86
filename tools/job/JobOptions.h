// Command line of vantrix-job: one recording, one output folder, the run's dialog values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/Expected.h"

namespace vantrix::job {

struct JobOptions {
  std::string recording;
  std::string outDir;
  // Dialog values kept as the user wrote them (after checking that they are numbers), so the
  // run reads exactly the digits it was given.
  std::string subaddress = "17";
  std::string interval = "1.0";
  std::string start = "0";
  std::string stop = "9999";
  bool velocities = true;
  bool report = false;
  bool showVersion = false;  // --version: print the version and do nothing else
};

// No options after -h/--help, options with only showVersion after --version; the problem with a bad command line.
files::Expected<std::optional<JobOptions>> parseJobOptions(const std::vector<std::string>& args);
const char* jobHelpText();

// The dialog that gives the run the recording (by its name in the run folder) and the options.
std::string dialogText(const JobOptions& options, const std::string& recordingName);

}  // namespace vantrix::job
