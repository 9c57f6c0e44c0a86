/*
 * Writes the record of a job as JSON and looks up the recording's digest in the record of an
 * earlier run. The two functions are tied by key names and value forms: a key renamed in one alone
 * makes the lookup find nothing, and the digest is then computed again.
 */
#include "job/JobRecord.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "files/DisplayText.h"

namespace vantrix::job {

std::string toJson(const JobRecord& r) {
  using nlohmann::ordered_json;
  // dump throws on a string that is not valid UTF-8, and paths and arguments can hold arbitrary
  // bytes, so they pass through here first.
  auto text = [](const std::string& bytes) { return files::displayText(bytes); };
  const JobOptions& o = r.options;
  ordered_json command = ordered_json::array();
  for (const std::string& arg : r.command) command.push_back(text(arg));
  ordered_json warnings = ordered_json::array();
  for (const std::string& warning : r.warnings) warnings.push_back(text(warning));
  ordered_json dialog = ordered_json::array();  // its lines, each without its line end
  for (std::size_t at = 0; at < r.dialog.size();) {
    // Without a further line break find gives npos, which min turns into the end of the text.
    // "a\nb\n" yields "a" and "b" with no empty third entry.
    const std::size_t end = std::min(r.dialog.find('\n', at), r.dialog.size());
    dialog.push_back(text(r.dialog.substr(at, end - at)));
    at = end + 1;
  }
  ordered_json versions = ordered_json::object();
  for (const auto& [program, version] : r.versions) {
    versions[program] = version.empty() ? ordered_json(nullptr) : ordered_json(text(version));
  }
  // Stays null when no stamp could be taken; previousDigest then finds no object and returns
  // nothing.
  ordered_json file = nullptr;
  if (r.recordingStamp) {
    file = {{"size_bytes", r.recordingStamp->size},
            {"modified_utc", r.recordingStamp->modifiedUtc},
            {"sha256", r.recordingSha256 ? ordered_json(*r.recordingSha256) : ordered_json(nullptr)},
            {"sha256_from", r.sha256FromPreviousRun ? "previous run" : "read"}};
  }
  ordered_json json = {
      {"recording", text(r.recording)},
      {"recording_link", text(r.recordingLink)},
      {"command", command},
      {"vantrix", text(r.vantrix)},
      {"versions", versions},
      {"recording_file", file},
      {"dialog", dialog},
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

std::optional<std::string> previousDigest(const std::string& path, const std::string& recording,
                                          const FileStamp& stamp) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // With exceptions off, broken JSON gives a discarded value that is not an object, so a damaged
  // record counts as no earlier run.
  const nlohmann::json old = nlohmann::json::parse(in, nullptr, false);
  // The stored name went through displayText, so the wanted one must too before they are compared.
  if (!old.is_object() || old.value("recording", "") != files::displayText(recording)) return std::nullopt;
  const auto file = old.find("recording_file");
  if (file == old.end() || !file->is_object()) return std::nullopt;
  const auto size = file->find("size_bytes");
  const auto modified = file->find("modified_utc");
  const auto sha256 = file->find("sha256");
  // Each type is tested before its get, which would throw on another type. A null sha256 fails
  // is_string, and 64 is the length of a SHA-256 in hex digits.
  if (size == file->end() || !size->is_number_unsigned() || size->get<std::uint64_t>() != stamp.size ||
      modified == file->end() || *modified != stamp.modifiedUtc || sha256 == file->end() ||
      !sha256->is_string() || sha256->get<std::string>().size() != 64) {
    return std::nullopt;
  }
  return sha256->get<std::string>();
}

}  // namespace vantrix::job
