// Starts a program with its standard streams on files and waits for it, passing on a request to
// stop (SIGTERM, SIGINT, SIGHUP) so that no run goes on writing after its job has gone.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantrix::job {

struct ChildRequest {
  std::filesystem::path program;
  std::vector<std::string> args;  // after argv[0]
  std::filesystem::path workDir;
  std::filesystem::path input;   // standard input, opened for reading
  std::filesystem::path output;  // standard output, created or emptied
  std::filesystem::path errors;  // standard error, created or emptied; may equal output
  int passFd = -1;               // an open file the program gets as descriptor 3, or -1
};

struct ChildResult {
  int exitStatus = 0;   // the program's status, or 128 + signal
  int signal = 0;       // the signal that ended the program, 0 when it exited
  int stopRequest = 0;  // a stop signal this job received while waiting, 0 when none
};

// Throws files::FileError when the process cannot be started; a program that cannot be
// executed exits 127 with the reason in its errors file.
ChildResult runChild(const ChildRequest& request);

// Installs the handlers that pass a stop request on to the running child.
void forwardStopSignals();

}  // namespace vantrix::job
