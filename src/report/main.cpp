// vantrix-report: a finished run's files and console into a quick-look report (see --help).
#include <iostream>

#include "report/ReportError.h"
#include "report/ReportOptions.h"
#include "report/ReportRun.h"

int main(int argc, char** argv) {
  try {
    std::optional<vantrix::report::ReportOptions> options = vantrix::report::parseReportOptions(argc, argv);
    if (!options) return 0;
    vantrix::report::runReport(*options, std::cerr);
    return 0;
  } catch (const vantrix::report::ReportError& error) {
    std::cerr << "vantrix-report: " << error.what() << "\n";
    return error.exitStatus();
  } catch (const std::exception& error) {
    std::cerr << "vantrix-report: " << error.what() << "\n";
    return 1;
  }
}
