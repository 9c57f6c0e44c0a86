// The one exception family of the companion programs: a file or folder that cannot be used
// (cannot be opened, read, written, renamed or made, or holds what no run writes). The message
// names the file and says why; main() prints it and picks the exit status. See docs/errors.md.
#pragma once

#include <stdexcept>
#include <string>

namespace vantrix::files {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // "WHAT: the system's reason for `error`" (an errno value).
  static FileError fromErrno(const std::string& what, int error);
};

}  // namespace vantrix::files
