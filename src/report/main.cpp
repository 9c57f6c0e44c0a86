// vantrix-report: a finished run's files and console into a quick-look report (see --help).
#include <iostream>

#include "files/DisplayText.h"
#include "report/LinesJson.h"
#include "report/ReportOptions.h"
#include "report/ReportRun.h"

int main(int argc, char** argv) {
  constexpr int kBadOption = 2, kBadRun = 1;
  try {
    auto options = vantrix::report::parseReportOptions(argc, argv);
    // Parsing has three outcomes: a problem, reported with status 2; success without options,
    // which ends with status 0 and no report; and options to act on. Exceptions from parsing or
    // from the run end in status 1.
    if (!options) {
      std::cerr << "vantrix-report: " << vantrix::files::displayText(options.problem()) << "\n";
      return kBadOption;
    }
    if (!*options) return 0;
    if ((*options)->describe) {
      // The description goes to standard output, apart from the messages on standard error.
      std::cout << vantrix::report::describedLinesJson();
      return 0;
    }
    vantrix::report::runReport(**options, std::cerr);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "vantrix-report: " << vantrix::files::displayText(error.what()) << "\n";
    return kBadRun;
  }
}
