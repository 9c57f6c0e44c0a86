// Runs the real vantrix-compare binary and reads back what it said.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace vantrix::compare::testing {

struct CompareResult {
  int exitStatus = -1;
  std::string out, err;
  nlohmann::json json;  // stdout parsed, when the run had --json and exit status 0 or 1
};

// `arguments` go to the shell as they are (quote paths yourself).
CompareResult runCompare(const std::string& arguments);

// Quotes a path for the shell.
std::string shellQuoted(const std::string& path);

// The entry of `file` ("vantrix.coo") in a --json answer, or null.
const nlohmann::json* fileEntry(const nlohmann::json& answer, const std::string& file);

// The entry of column `name` of a file entry, or null when the column shows no difference.
const nlohmann::json* columnEntry(const nlohmann::json& file, const std::string& name);

}  // namespace vantrix::compare::testing
