#include "job/JobRecord.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "files/DisplayText.h"

namespace vantrix::job {

std::string toJson(const JobRecord& r) {
  using nlohmann::ordered_json;
  auto text = [](const std::string& bytes) { return files::displayText(bytes); };
  const JobOptions& o = r.options;
  ordered_json command = ordered_json::array();
  for (const std::string& arg : r.command) command.push_back(text(arg));
  ordered_json warnings = ordered_json::array();
  for (const std::string& warning : r.warnings) warnings.push_back(text(warning));
  ordered_json json = {
      {"recording", text(r.recording)},
      {"recording_link", text(r.recordingLink)},
      {"command", command},
      {"vantrix", text(r.vantrix)},
      {"options",
       {{"sub", o.subaddress},
        {"interval", o.interval},
        {"start", o.start},
        {"stop", o.stop},
        {"velocities", o.velocities},
        {"report", o.report}}},
      {"host", text(r.host)},
      {"started_utc", r.startedUtc},
      // Milliseconds are all a wall time of a job can tell.
      {"seconds", std::round(r.seconds * 1000.0) / 1000.0},
      {"exit_status", r.exitStatus},
      {"report_status", r.reportStatus ? ordered_json(*r.reportStatus) : ordered_json(nullptr)},
      {"warnings", warnings},
  };
  return json.dump(2) + "\n";
}

}  // namespace vantrix::job
