/*
 * Each run writes its dialog to a file, has the shell change into the work directory and start the
 * program, then reads the redirected streams back into a RunResult. Both runners use the same
 * dialog, stdout and stderr names under the ScratchDir root, so a later run in one directory
 * overwrites the earlier one's, and two must not overlap.
 */
#include "support/WholeRun.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vantrix::testing {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantrix-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so root_ can take its value only afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
  root_ = pattern;
  path_ = root_ + "/work";
  std::filesystem::create_directory(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Taking root_ removes the work directory with it; the error_code overload keeps the destructor
  // from throwing.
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

}  // namespace

RunResult runShell(const ScratchDir& dir, const std::string& dialog, const std::string& command) {
  const std::string io = dir.ioPath();
  {
    // The inner block closes the stream, so the dialog is flushed before the shell opens it.
    std::ofstream in(io + "/dialog", std::ios::binary | std::ios::trunc);
    in << dialog;
  }
  // The parentheses make the redirections cover every part of a compound command.
  const std::string line = "cd '" + dir.path() + "' && export VANTRIX='" VANTRIX_BINARY "' DIALOG='" + io +
                           "/dialog' && ( " + command + " ) > '" + io + "/stdout' 2> '" + io + "/stderr'";
  const int status = std::system(line.c_str());
  RunResult r;
  // -1 means the shell did not exit normally.
  r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(io + "/stdout");
  r.err = slurp(io + "/stderr");
  return r;
}

RunResult runVantrix(const ScratchDir& dir, const std::string& dialog, const std::string& shellPrefix,
                     const std::string& stdoutTarget) {
  // The dialog and the captured streams live beside the working directory, not in it.
  const std::string io = dir.ioPath();
  {
    std::ofstream in(io + "/dialog", std::ios::binary | std::ios::trunc);
    in << dialog;
  }
  // A relative stdoutTarget resolves inside the work directory, since the shell opens it after the
  // cd.
  const std::string out = stdoutTarget.empty() ? io + "/stdout" : stdoutTarget;
  const std::string command = "cd '" + dir.path() + "' && " + shellPrefix + " '" VANTRIX_BINARY "' < '" + io +
                              "/dialog' > '" + out + "' 2> '" + io + "/stderr'";
  const int status = std::system(command.c_str());
  RunResult r;
  r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // With a stdoutTarget, r.out stays empty.
  if (stdoutTarget.empty()) r.out = slurp(out);
  r.err = slurp(io + "/stderr");
  return r;
}

}  // namespace vantrix::testing
