// job.json: what a job ran and how it ended, for the campaign table and for a later look. Names
// are shown by the companion programs' rule (files/DisplayText.h): JSON holds text, not bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "job/JobOptions.h"

namespace vantrix::job {

struct JobRecord {
  std::vector<std::string> command;  // the job's own command line
  std::string recording;             // absolute path
  std::string recordingLink;         // the name the run read it by
  std::string host;
  std::string startedUtc;  // ISO 8601, seconds
  double seconds = 0;      // wall time of the run (and report)
  JobOptions options;
  std::string vantrix;  // the program that ran
  int exitStatus = 0;
  std::optional<int> reportStatus;    // only when a report was asked for
  std::vector<std::string> warnings;  // why a run that exited 0 is still no usable result
};

std::string toJson(const JobRecord& record);

}  // namespace vantrix::job
