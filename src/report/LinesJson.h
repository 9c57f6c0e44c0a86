// vantrix-report --describe: every line the program writes, as described in lines/ and read back
// by runfiles/, as JSON for the tools outside C++ (vantrix-campaign-index takes its columns and
// the file names from it).
#pragma once

#include <string>

namespace vantrix::report {

// {"files": [...], "summary": [...], "lines": [{"name", "notation", "length", "items": [...]}],
//  "list_lines": [...]}; columns count from 1, as in the notation's drawings.
std::string describedLinesJson();

}  // namespace vantrix::report
