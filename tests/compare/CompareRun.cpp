/*
 * Runs the compare binary through the shell with its output caught in scratch files, returns exit
 * status, texts and parsed JSON, and looks up JSON entries by name.
 */
#include "compare/CompareRun.h"

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/WholeRun.h"

namespace vantrix::compare::testing {

// A quote inside the path closes the string, adds an escaped quote and reopens it: a'b becomes
// 'a'\''b'.
std::string shellQuoted(const std::string& path) {
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

CompareResult runCompare(const std::string& arguments) {
  vantrix::testing::ScratchDir io;
  // The arguments reach the shell unquoted, so callers must quote paths themselves.
  std::string command = shellQuoted(VANTRIX_COMPARE_BINARY) + " " + arguments + " > " +
                        shellQuoted(io.file("out")) + " 2> " + shellQuoted(io.file("err"));
  int status = std::system(command.c_str());
  CompareResult result;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = io.read("out");
  result.err = io.read("err");
  // With any other status the output is not parsed; malformed JSON throws.
  if (arguments.find("--json") != std::string::npos && (result.exitStatus == 0 || result.exitStatus == 1)) {
    result.json = nlohmann::json::parse(result.out);
  }
  return result;
}

// The pointer refers into the answer, which must outlive it; null when no name matches.
const nlohmann::json* fileEntry(const nlohmann::json& answer, const std::string& file) {
  for (const nlohmann::json& entry : answer.at("files")) {
    if (entry.at("name") == file) return &entry;
  }
  return nullptr;
}

const nlohmann::json* columnEntry(const nlohmann::json& file, const std::string& name) {
  if (!file.contains("columns")) return nullptr;
  for (const nlohmann::json& column : file.at("columns")) {
    if (column.at("name") == name) return &column;
  }
  return nullptr;
}

}  // namespace vantrix::compare::testing
