// The whole report: read the run, write the five files, rename them into place together.
#pragma once

#include <ostream>

#include "report/ReportOptions.h"

namespace vantrix::report {

// Throws files::FileError (runfiles::RunFileError for a run file) when the run cannot be read or
// a file cannot be written; then nothing is changed in the output directory. Warnings (a cut last
// line, no console) go to `warnings`.
void runReport(const ReportOptions& options, std::ostream& warnings);

}  // namespace vantrix::report
