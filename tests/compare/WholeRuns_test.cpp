// vantrix-compare on whole runs of the real vantrix over synthetic recordings.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compare/CompareRun.h"
#include "support/WholeRun.h"
#include "tools/SynthRecording.h"

namespace vantrix::compare::testing {
namespace {

using vantrix::testing::ScratchDir;

// A 200 s flight (about 10000 navigation messages of subaddress 17), made once.
const std::string& recording() {
  static ScratchDir dir;
  static std::string path = [] {
    std::string file = dir.file("flight.bin");
    std::string command =
        std::string("'") + VANTRIX_SYNTH_BINARY + "' --duration 200 -o '" + file + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return file;
  }();
  return path;
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs vantrix on `recordingPath` in `dir` with every sample written (interval 0) from `start`,
// capturing the console to console.txt as the README shows.
void run(const ScratchDir& dir, const std::string& recordingPath, double start) {
  std::filesystem::copy_file(recordingPath, dir.file("flight.bin"));
  char dialog[128];
  std::snprintf(dialog, sizeof dialog, "flight.bin\n17, 0, %.7f, 48, T\n", start);
  vantrix::testing::RunResult r = vantrix::testing::runVantrix(dir, dialog, "", dir.file("console.txt"));
  ASSERT_EQ(r.exitStatus, 0) << r.err;
}

std::string lineOf(const ScratchDir& dir, const std::string& file, std::size_t n) {
  std::ifstream in(dir.file(file), std::ios::binary);
  std::string line;
  for (std::size_t i = 0; i < n; ++i) std::getline(in, line);
  return line;
}

TEST(CompareWholeRuns, RunAgainstItselfIsIdentical) {
  ScratchDir a, b;
  run(a, recording(), 0);
  run(b, recording(), 0);
  CompareResult r = runCompare(shellQuoted(a.path()) + " " + shellQuoted(b.path()));
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  for (const char* file : {"vantrix.coo", "vantrix.vel", "test.vel", "console.txt"}) {
    EXPECT_NE(r.out.find(std::string(file) + ": identical ("), std::string::npos) << r.out;
  }
  EXPECT_NE(r.out.find("\nresult: identical\n"), std::string::npos) << r.out;
}

// The new run starts at the time of the archived run's 1000th line: its files lack exactly the
// first 1000 lines, aligned as one stretch. The height integration restarts at the start time,
// so the integrated heights of the later lines may differ; nothing else does.
TEST(CompareWholeRuns, LaterStartTimeGivesLinesOnlyInTheOldRun) {
  ScratchDir oldRun, newRun;
  run(oldRun, recording(), 0);
  double start = std::stod(lineOf(oldRun, "vantrix.coo", 1000).substr(1, 10));
  run(newRun, recording(), start);
  CompareResult r = runCompare("--json " + shellQuoted(oldRun.path()) + " " + shellQuoted(newRun.path()));
  ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;
  struct Expected {
    const char* file;
    const char* changing;  // the only column that may differ in the lines both have
  };
  for (Expected e : {Expected{"vantrix.coo", "int_height_m"},
                     {"vantrix.vel", nullptr},
                     {"test.vel", "test_int_height_m"}}) {
    const nlohmann::json& f = *fileEntry(r.json, e.file);
    SCOPED_TRACE(f.dump(1).substr(0, 3000));
    EXPECT_EQ(f.at("only_in_old"), 1000);
    EXPECT_EQ(f.at("only_in_new"), 0);
    EXPECT_EQ(f.at("new_lines").get<int>() + 1000, f.at("old_lines").get<int>());
    ASSERT_EQ(f.at("only_in_one").size(), 1u);
    EXPECT_EQ(f.at("only_in_one")[0].at("in"), "old");
    EXPECT_EQ(f.at("only_in_one")[0].at("first_line"), 1);
    EXPECT_EQ(f.at("only_in_one")[0].at("last_line"), 1000);
    for (const nlohmann::json& column : f.at("columns")) {
      ASSERT_NE(e.changing, nullptr);
      EXPECT_EQ(column.at("name"), e.changing);
    }
    if (f.at("columns").empty()) {
      EXPECT_EQ(f.at("differing_lines"), 0);
    }
  }
}

// One navigation message's height word raised by one step (1.2192 m): exactly the line of that
// sample differs in vantrix.coo (height) and test.vel (height); vantrix.vel is identical.
TEST(CompareWholeRuns, OneNavigationWordChanged) {
  std::vector<std::uint8_t> bytes = readBytes(recording());
  vantrix::synth::testing::Walk walk = vantrix::synth::testing::walk(bytes);
  std::size_t seen = 0;
  std::size_t heightByte = 0;
  for (const auto& record : walk.records) {
    if (record.subaddress == 17 && record.complete() && ++seen == 5000) {
      heightByte = 2 * (record.firstWord + 16 + 24) + 1;  // word 25, its low (second) byte
      break;
    }
  }
  ASSERT_GT(heightByte, 0u);
  ASSERT_LT(bytes[heightByte], 0xFF);  // no carry into the high byte
  ++bytes[heightByte];
  ScratchDir changed;
  {
    std::ofstream out(changed.file("changed.bin"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ScratchDir oldRun, newRun;
  run(oldRun, recording(), 0);
  run(newRun, changed.file("changed.bin"), 0);

  CompareResult r = runCompare("--json " + shellQuoted(oldRun.path()) + " " + shellQuoted(newRun.path()));
  ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;
  EXPECT_EQ(fileEntry(r.json, "vantrix.vel")->at("verdict"), "identical");
  EXPECT_EQ(fileEntry(r.json, "console.txt")->at("verdict"), "identical");
  std::size_t cooLine = 0;
  for (const char* name : {"vantrix.coo", "test.vel"}) {
    const nlohmann::json& f = *fileEntry(r.json, name);
    SCOPED_TRACE(f.dump(1));
    EXPECT_EQ(f.at("differing_lines"), 1);
    EXPECT_EQ(f.at("only_in_old"), 0);
    EXPECT_EQ(f.at("only_in_new"), 0);
    ASSERT_EQ(f.at("columns").size(), 1u);
    const nlohmann::json& column = f.at("columns")[0];
    EXPECT_EQ(column.at("name"), std::string(name) == "test.vel" ? "test_height_m" : "height_m");
    EXPECT_EQ(column.at("differing"), 1);
    EXPECT_NEAR(column.at("largest_difference").get<double>(), 1.2192, 0.06);
    std::size_t line = column.at("largest_at").at("old_line");
    EXPECT_EQ(column.at("largest_at").at("new_line"), line);
    if (cooLine == 0) cooLine = line;
    EXPECT_EQ(line, cooLine);  // the same output step in both files
  }
}

}  // namespace
}  // namespace vantrix::compare::testing
