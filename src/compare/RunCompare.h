// vantrix-compare's whole job: two run folders (each of vantrix.coo, vantrix.vel and test.vel,
// and console.txt when both have one) or two files of the same kind.
#pragma once

#include <string>

#include "compare/Comparison.h"
#include "compare/Tolerances.h"

namespace vantrix::compare {

// The console capture a run folder holds, as vantrix-job and the README's tee command name it.
inline constexpr const char* kConsoleName = "console.txt";

// Throws files::FileError for a missing folder or file, a folder beside a file, a folder pair that
// holds no run file, files of no known kind, an unreadable file or a malformed line.
RunComparison compareRuns(const std::string& oldPath, const std::string& newPath,
                          const Tolerances& tolerances);

}  // namespace vantrix::compare
