// Compares two files of the same kind: the three run files column by column, lines aligned on
// their time, and two console captures line by line with the run summary value by value.
//
// Equal bytes are found first with large reads; only where the files differ are lines split
// into their fields. Memory stays bounded whatever the files' size.
#pragma once

#include <string>

#include "compare/Comparison.h"
#include "compare/Tolerances.h"
#include "runfiles/RunFileLayouts.h"

namespace vantrix::compare {

// Throws files::FileError when a file cannot be read or holds a line that is no line of `file`.
FileComparison compareRunFile(const runfiles::RunFileLayout& file, const std::string& oldPath,
                              const std::string& newPath, const Tolerances& tolerances);

// Console captures: line by line in order (the console has no time column to align on), the
// run summary (its last seven lines) field by field with the tolerances of the summary's names.
FileComparison compareConsole(const std::string& name, const std::string& oldPath, const std::string& newPath,
                              const Tolerances& tolerances);

}  // namespace vantrix::compare
