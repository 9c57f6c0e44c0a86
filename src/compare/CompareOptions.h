// The command line of vantrix-compare.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/Expected.h"

namespace vantrix::compare {

struct CompareOptions {
  std::string oldPath, newPath;
  std::vector<std::string> tolerances;  // "NAME=VALUE"
  bool json = false;
  std::string htmlPath;  // empty: no page
};

// Empty after --help (printed to standard output); the problem with a bad command line.
files::Expected<std::optional<CompareOptions>> parseCompareOptions(int argc, char** argv);

}  // namespace vantrix::compare
