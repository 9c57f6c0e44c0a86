// The one failure that leaves the record loop: output that could not be written or cut.
#pragma once

#include <stdexcept>
#include <string>

namespace vantrix {

// Output that could not be written (or cut after its last line): names the operation, the file
// and the system's reason.
class OutputFailure : public std::runtime_error {
 public:
  OutputFailure(const std::string& file, const std::string& reason, const char* operation = "write")
      : std::runtime_error("cannot " + std::string(operation) + " " + file + ": " + reason), file_(file) {}

  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

}  // namespace vantrix
