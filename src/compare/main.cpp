// vantrix-compare: a run against archived results, "identical" or where and by how much.
#include <iostream>

#include "compare/CompareOptions.h"
#include "compare/HtmlReport.h"
#include "compare/JsonReport.h"
#include "compare/RunCompare.h"
#include "compare/TextReport.h"
#include "files/DisplayText.h"
#include "files/FileError.h"
#include "files/StagedFile.h"

namespace {

constexpr int kTrouble = 2;

// Written under a temporary name beside FILE and renamed, so FILE is never half-written.
void writePage(const std::string& path, const std::string& page) {
  vantrix::files::StagedFile file(path);
  file.write(page);
  vantrix::files::StagedFile* files[] = {&file};
  vantrix::files::commitStaged(files);
}

// Returns the status as well as printing, so that main can report and leave in one statement.
int trouble(const std::string& message) {
  std::cerr << "vantrix-compare: " << vantrix::files::displayText(message) << "\n";
  return kTrouble;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantrix::compare;
  try {
    auto options = parseCompareOptions(argc, argv);
    if (!options) return trouble(options.problem());
    // Parsing can succeed and still yield no options; there is then nothing to compare, and the
    // program ends with success.
    if (!*options) return 0;
    auto tolerances = Tolerances::parse((*options)->tolerances);
    if (!tolerances) return trouble(tolerances.problem());
    RunComparison comparison = compareRuns((*options)->oldPath, (*options)->newPath, *tolerances);
    // The page is written before anything goes to standard output, so an exception here ends the
    // run without a printed report.
    if (!(*options)->htmlPath.empty()) writePage((*options)->htmlPath, comparisonPage(comparison));
    if ((*options)->json) {
      // The replace handler puts a substitute character for invalid UTF-8; the default handler
      // would throw on such text.
      std::cout << comparisonJson(comparison).dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
                << "\n";
    } else {
      writeTextReport(comparison, std::cout);
    }
    // Output may still sit in the buffer, so a full disk can show up only at the flush; testing
    // the stream earlier could miss it.
    std::cout.flush();
    if (!std::cout) throw vantrix::files::FileError("standard output: write failed");
    return comparison.exitStatus();
  } catch (const std::exception& error) {
    return trouble(error.what());
  }
}
