// Which programs made a run folder's files, by the versions its job.json (written by vantrix-job)
// records: for the report's page and summary.json, and for vantrix-compare.
#pragma once

#include <map>
#include <string>

namespace vantrix::compare {

// Program name -> version ("vantrix" -> "0.1-12-g1e843ed"); empty when the folder has no readable
// job.json or it names no versions (a run made by hand, or by an older vantrix-job).
std::map<std::string, std::string> runVersions(const std::string& runDir);

// "vantrix 0.1-12-g1e843ed", or "vantrix of unknown version".
std::string programVersionText(const std::map<std::string, std::string>& versions,
                               const std::string& program);

}  // namespace vantrix::compare
