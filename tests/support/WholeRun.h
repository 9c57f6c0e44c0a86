// Runs the real vantrix binary in a scratch directory with the dialog on standard input.
#pragma once

#include <string>

namespace vantrix::testing {

// A fresh empty working directory under the system's temporary directory, removed on
// destruction; the run's dialog and captured streams are kept beside it, never in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  const std::string& ioPath() const { return root_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  bool exists(const std::string& name) const;
  std::string read(const std::string& name) const;  // whole file, bytes as they are
  void write(const std::string& name, const std::string& content) const;

 private:
  std::string root_;
  std::string path_;
};

struct RunResult {
  int exitStatus = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `vantrix` in `dir` with `dialog` as its standard input. `shellPrefix` goes before the
// command in the same shell (for example "ulimit -f 1;").
RunResult runVantrix(const ScratchDir& dir, const std::string& dialog, const std::string& shellPrefix = "",
                     const std::string& stdoutTarget = "");

// Runs the shell command `command` in `dir`, in which $VANTRIX names the binary and $DIALOG a file
// holding `dialog`; captures the command's standard output and error.
RunResult runShell(const ScratchDir& dir, const std::string& dialog, const std::string& command);

}  // namespace vantrix::testing
