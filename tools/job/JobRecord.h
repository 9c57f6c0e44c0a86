// job.json: what a job ran and how it ended, for the campaign table and for a later look. Names
// are shown by the companion programs' rule (files/DisplayText.h): JSON holds text, not bytes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "job/JobOptions.h"
#include "job/RecordingFacts.h"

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
  // Which programs made the result, by their --version: vantrix-job, vantrix, vantrix-report (when
  // a report was asked for); an empty text for a program that gave none.
  std::map<std::string, std::string> versions;
  // Which bytes the run read: the recording's stamp before the run and its digest, taken while the
  // run read it.
  std::optional<FileStamp> recordingStamp;
  std::optional<std::string> recordingSha256;
  bool sha256FromPreviousRun = false;  // taken from the run this one replaces, not read again
  std::string dialog;  // the dialog the run read, as in dialog.txt (written as a list of its lines)
  int exitStatus = 0;
  std::optional<int> reportStatus;    // only when a report was asked for
  std::vector<std::string> warnings;  // why a run that exited 0 is still no usable result
};

std::string toJson(const JobRecord& record);

// The SHA-256 that the finished run's job.json at PATH gives for RECORDING when that run saw the
// same bytes by their stamp (size and modification time to the nanosecond); empty otherwise.
std::optional<std::string> previousDigest(const std::string& path, const std::string& recording,
                                          const FileStamp& stamp);

}  // namespace vantrix::job
