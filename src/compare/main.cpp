// vantrix-compare: a run against archived results, "identical" or where and by how much.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "compare/CompareError.h"
#include "compare/CompareOptions.h"
#include "compare/HtmlReport.h"
#include "compare/JsonReport.h"
#include "compare/RunCompare.h"
#include "compare/TextReport.h"
#include "runfiles/RunFileReader.h"

namespace {

// Written under a temporary name beside FILE and renamed, so FILE is never half-written.
void writePage(const std::string& path, const std::string& page) {
  // In the same directory as the target, so that the rename stays within one file system.
  std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << page;
    // Closed before the check, because buffered bytes may fail to reach the file only now; a
    // failed open shows up in the same check.
    out.close();
    if (!out) throw vantrix::compare::CompareError(path + ": cannot be written");
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    // Whether the removal works does not matter; the failed rename is what gets reported.
    std::filesystem::remove(temporary, error);
    throw vantrix::compare::CompareError(path + ": cannot be written");
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantrix::compare;
  try {
    std::optional<CompareOptions> options = parseCompareOptions(argc, argv);
    if (!options) return 0;
    // Parsed before the runs are compared, so a mistyped setting ends the program before that work
    // starts.
    Tolerances tolerances = Tolerances::parse(options->tolerances);
    RunComparison comparison = compareRuns(options->oldPath, options->newPath, tolerances);
    if (!options->htmlPath.empty()) writePage(options->htmlPath, comparisonPage(comparison));
    if (options->json) {
      std::cout << comparisonJson(comparison).dump(2) << "\n";
    } else {
      writeTextReport(comparison, std::cout);
    }
    // Flushed here so that a full disk or closed pipe still turns into exit status 2 instead of
    // passing unnoticed after the status is chosen.
    std::cout.flush();
    if (!std::cout) throw CompareError("standard output: write failed");
    return comparison.exitStatus();
  } catch (const std::exception& error) {
    std::cerr << "vantrix-compare: " << error.what() << "\n";
    return 2;
  }
}
