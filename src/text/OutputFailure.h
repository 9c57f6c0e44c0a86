// The one failure that leaves the record loop: a line that could not be written.
#pragma once

#include <stdexcept>
#include <string>

namespace vantrix {

// Output that could not be written: names the file and the system's reason.
class OutputFailure : public std::runtime_error {
 public:
  OutputFailure(const std::string& file, const std::string& reason)
      : std::runtime_error("cannot write " + file + ": " + reason), file_(file) {}

  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

}  // namespace vantrix
