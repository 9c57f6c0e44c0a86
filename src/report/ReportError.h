// Failures that end vantrix-report: a message for standard error and the exit status, 1 for a
// run directory or file that cannot be used and 2 for a bad option (as vantrix itself does).
#pragma once

#include <stdexcept>
#include <string>

namespace vantrix::report {

class ReportError : public std::runtime_error {
 public:
  explicit ReportError(const std::string& message, int exitStatus = 1)
      : std::runtime_error(message), exitStatus_(exitStatus) {}
  int exitStatus() const { return exitStatus_; }

 private:
  int exitStatus_;
};

}  // namespace vantrix::report
