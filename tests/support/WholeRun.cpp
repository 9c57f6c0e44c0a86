/*
 * Gives tests a scratch directory and three ways to run the vantrix binary in it. Two go through a
 * shell with std::system and return once the command has ended; the third forks and execs, leaving
 * the child running with its output in a pipe. In each case the dialog is first written to a file
 * beside the working directory, and standard error goes to another file there that is read back
 * after the run. binaryFor picks the executable from the text of the command, the prefix or the
 * environment names.
 */
#include "support/WholeRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace vantrix::testing {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantrix-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer; afterwards
  // pattern holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
  root_ = pattern;
  path_ = root_ + "/work";
  std::filesystem::create_directory(path_);
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

bool ScratchDir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

std::string ScratchDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void ScratchDir::write(const std::string& name, const std::string& content) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out << content;
}

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The binary to start: runs that preload a library get the twin that loads shared libraries
// (the program itself is linked statically, and a preloaded library would silently not act).
const char* binaryFor(const std::string& settings) {
  return settings.find("LD_PRELOAD") == std::string::npos ? VANTRIX_BINARY : VANTRIX_PRELOADABLE_BINARY;
}

}  // namespace

RunResult runShell(const ScratchDir& dir, const std::string& dialog, const std::string& command) {
  const std::string& io = dir.ioPath();
  {
    std::ofstream in(io + "/dialog", std::ios::binary | std::ios::trunc);
    in << dialog;
  }
  // The parentheses make the redirections cover the whole command, even one with several parts
  // such as "a; b".
  const std::string line = "cd '" + dir.path() + "' && export VANTRIX='" + binaryFor(command) + "' DIALOG='" +
                           io + "/dialog' && ( " + command + " ) > '" + io + "/stdout' 2> '" + io +
                           "/stderr'";
  const int status = std::system(line.c_str());
  RunResult r;
  // -1 stands for a shell that did not exit normally, or that std::system could not start.
  r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(io + "/stdout");
  r.err = slurp(io + "/stderr");
  return r;
}

RunResult runVantrix(const ScratchDir& dir, const std::string& dialog, const std::string& shellPrefix,
                     const std::string& stdoutTarget) {
  // The dialog and the captured streams live beside the working directory, not in it.
  const std::string& io = dir.ioPath();
  {
    std::ofstream in(io + "/dialog", std::ios::binary | std::ios::trunc);
    in << dialog;
  }
  const std::string out = stdoutTarget.empty() ? io + "/stdout" : stdoutTarget;
  // The prefix sits directly before the binary, so it can be an assignment such as "NAME=value" or
  // a command ending in ";". The redirections apply to the binary alone.
  const std::string command = "cd '" + dir.path() + "' && " + shellPrefix + " '" + binaryFor(shellPrefix) +
                              "' < '" + io + "/dialog' > '" + out + "' 2> '" + io + "/stderr'";
  const int status = std::system(command.c_str());
  RunResult r;
  r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (stdoutTarget.empty()) r.out = slurp(out);
  r.err = slurp(io + "/stderr");
  return r;
}

BackgroundRun::BackgroundRun(const ScratchDir& dir, const std::string& dialog,
                             const std::vector<std::pair<std::string, std::string>>& environment) {
  // Each run of a test gets its own dialog and error file beside the working directory.
  static int runs = 0;
  io_ = dir.ioPath() + "/background" + std::to_string(++runs);
  {
    std::ofstream in(io_ + ".dialog", std::ios::binary | std::ios::trunc);
    in << dialog;
  }
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // Matching the name with its "=" keeps an override of "FOO" from dropping "FOOBAR=1".
    for (const auto& [name, value] : environment) replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) entries.push_back(entry);
  }
  std::string settings;
  for (const auto& [name, value] : environment) {
    entries.push_back(name + "=" + value);
    settings += name + " ";
  }
  const char* binary = binaryFor(settings);
  std::vector<char*> envp;
  // These pointers lead into the strings of entries, which must not change or grow from here until
  // the exec.
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int pipeEnds[2];
  // Close-on-exec keeps these descriptors out of programs started later; the dup2 copies on 0, 1
  // and 2 lack the flag and survive the exec.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  const std::string dialogPath = io_ + ".dialog";
  const std::string errPath = io_ + ".stderr";
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot start vantrix");
  if (pid_ == 0) {
    const int in = open(dialogPath.c_str(), O_RDONLY);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || err < 0 || chdir(dir.path().c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(pipeEnds[1], 1);
    dup2(err, 2);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execle(binary, binary, static_cast<char*>(nullptr), envp.data());
    // Reached only if the exec fails. _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
  }
  // While the parent held this write end, the read loop in finish() would never see end of file.
  close(pipeEnds[1]);
  console_ = pipeEnds[0];
}

BackgroundRun::~BackgroundRun() {
  // finish() sets pid_ to -1, and kill with -1 would signal every process the user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (console_ >= 0) close(console_);
}

bool BackgroundRun::waitForConsole() {
  pollfd ready{console_, POLLIN, 0};
  return poll(&ready, 1, 30000) == 1;
}

RunResult BackgroundRun::finish() {
  RunResult r;
  char buffer[65536];
  // Drained before waiting: a child blocked on a full pipe would never exit, and waitpid would
  // hang.
  for (ssize_t n; (n = read(console_, buffer, sizeof buffer)) > 0;)
    r.out.append(buffer, static_cast<std::size_t>(n));
  close(console_);
  console_ = -1;
  int status = 0;
  if (waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
  pid_ = -1;
  r.err = slurp(io_ + ".stderr");
  return r;
}

}  // namespace vantrix::testing
