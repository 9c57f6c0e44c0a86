/*
 * Reads the program versions a run folder records and words one of them for display. A folder
 * without a usable record gives an empty map instead of an error, and the lookup then answers "of
 * unknown version".
 */
#include "compare/RunVersions.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace vantrix::compare {

std::map<std::string, std::string> runVersions(const std::string& runDir) {
  std::map<std::string, std::string> versions;
  std::ifstream in(std::filesystem::path(runDir) / "job.json", std::ios::binary);
  if (!in) return versions;
  // With exceptions turned off, malformed text yields a discarded value, which is not an object
  // and so fails the next test.
  const nlohmann::json job = nlohmann::json::parse(in, nullptr, false);
  if (!job.is_object()) return versions;
  const auto found = job.find("versions");
  if (found == job.end() || !found->is_object()) return versions;
  for (const auto& [program, version] : found->items()) {
    if (version.is_string() && !version.get<std::string>().empty())
      versions[program] = version.get<std::string>();
  }
  return versions;
}

std::string programVersionText(const std::map<std::string, std::string>& versions,
                               const std::string& program) {
  const auto found = versions.find(program);
  return found == versions.end() ? program + " of unknown version" : program + " " + found->second;
}

}  // namespace vantrix::compare
