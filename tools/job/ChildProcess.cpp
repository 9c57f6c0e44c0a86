#include "job/ChildProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "files/FileError.h"

namespace vantrix::job {
namespace {

volatile sig_atomic_t runningChild = 0;
// Not cleared between runs, so a stop that arrives after one child has ended still shows in the
// next result.
volatile sig_atomic_t receivedStop = 0;

void onStopSignal(int signal) {
  receivedStop = signal;
  if (runningChild > 0) ::kill(static_cast<pid_t>(runningChild), signal);
}

void writeText(int fd, const char* text) {
  const ssize_t written = ::write(fd, text, std::strlen(text));
  static_cast<void>(written);  // nothing more can be done about a failed message in the child
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void becomeProgram(const ChildRequest& r, char* const* argv) {
  // Out of the way first, so that the files opened below cannot take its place.
  const int passed = r.passFd >= 0 ? ::fcntl(r.passFd, F_DUPFD_CLOEXEC, 10) : -1;
  if (r.passFd >= 0 && passed < 0) ::_exit(127);
  const int in = ::open(r.input.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(r.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err =
      r.errors == r.output ? out : ::open(r.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0 || err < 0 || ::chdir(r.workDir.c_str()) != 0 || ::dup2(in, 0) < 0 ||
      ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
    ::_exit(127);
  }
  if (passed >= 0 && ::dup2(passed, 3) < 0) ::_exit(127);  // dup2 clears close-on-exec
  ::execv(r.program.c_str(), argv);
  const char* reason = std::strerror(errno);
  writeText(2, "vantrix-job: cannot execute ");
  writeText(2, r.program.c_str());
  writeText(2, ": ");
  writeText(2, reason);
  writeText(2, "\n");
  ::_exit(127);
}

}  // namespace

void forwardStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

ChildResult runChild(const ChildRequest& request) {
  std::vector<std::string> strings{request.program.filename().string()};
  strings.insert(strings.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv;
  for (auto& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  // A stop request that arrives between fork and the bookkeeping below is held back until
  // the child's id is known, so it is always passed on.
  sigset_t stops, previous;
  sigemptyset(&stops);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, signal);
  ::sigprocmask(SIG_BLOCK, &stops, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    becomeProgram(request, argv.data());
  }
  if (pid < 0) {
    const int error = errno;
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    throw files::FileError::fromErrno("cannot start " + request.program.string(), error);
  }
  runningChild = pid;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  runningChild = 0;
  ChildResult result;
  result.stopRequest = receivedStop;
  if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.exitStatus = 128 + result.signal;
  } else {
    result.exitStatus = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace vantrix::job
