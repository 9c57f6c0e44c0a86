// The command line of vantrix-compare.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantrix::compare {

struct CompareOptions {
  std::string oldPath, newPath;
  std::vector<std::string> tolerances;  // "NAME=VALUE"
  bool json = false;
  std::string htmlPath;  // empty: no page
};

// Empty after --help (printed to standard output). Throws CompareError for a bad command line.
std::optional<CompareOptions> parseCompareOptions(int argc, char** argv);

}  // namespace vantrix::compare
