// Runs the real vantrix binary in a scratch directory with the dialog on standard input.
#pragma once

#include <sys/types.h>
#include <string>
#include <utility>
#include <vector>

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

// `vantrix` started in `dir` with `dialog` on standard input, running beside the test: its
// standard output goes into a pipe that nobody reads until finish(), so a run that writes more
// console lines than the pipe holds waits inside its record loop, with its files open, until
// then. `environment` is added to the test's own (for example {"LD_PRELOAD", library}).
class BackgroundRun {
 public:
  BackgroundRun(const ScratchDir& dir, const std::string& dialog,
                const std::vector<std::pair<std::string, std::string>>& environment = {});
  ~BackgroundRun();  // a run not finished is killed
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // Waits until the run has written to standard output (up to 30 s); false if it never did.
  bool waitForConsole();
  // Reads the rest of standard output and waits for the end of the run.
  RunResult finish();

 private:
  std::string io_;
  pid_t pid_ = -1;
  int console_ = -1;
};

}  // namespace vantrix::testing
