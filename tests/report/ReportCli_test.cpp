// vantrix-report as a program: exit statuses, messages, and nothing half-written on failure.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/WholeRun.h"

namespace {

using vantrix::testing::ScratchDir;

// The time fills the first 11 characters, so substr(11) is the rest of the line with its CR LF.
// There are 82 characters before the line end; the tests below cut the line by column, so a new
// width here changes what they cut.
const std::string kCoo =
    "  9.5275067  48.3576049   11.7480724    632.8   8.575  37.882  -28.005      633.81\r\n";
const std::string kVel =
    "  9.5273706     87.36275    -48.60969    8.00000   3.7087   6.6654   9.8108    1.05\r\n";

struct Result {
  int status;
  std::string err;
  std::string out;
};

// The shell splits the arguments at blanks, so a path with a blank in it would arrive as two.
// Output goes to ioPath(), apart from the run directory, so that the two capture files do not
// enter the counts of filesIn().
Result report(const ScratchDir& dir, const std::string& arguments) {
  std::string err = dir.ioPath() + "/report.err", out = dir.ioPath() + "/report.out";
  std::string command = std::string(VANTRIX_REPORT_BINARY) + " " + arguments + " >" + out + " 2>" + err;
  int raw = std::system(command.c_str());
  // -1 stands for no normal exit of the shell, and matches none of the 0, 1 and 2 the tests
  // expect.
  Result result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", ""};
  auto slurp = [](const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string text;
    if (!f) return text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
  };
  result.err = slurp(err);
  result.out = slurp(out);
  return result;
}

std::size_t filesIn(const std::string& path) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path)) ++n;
  return n;
}

TEST(ReportCli, BadOptionsExitTwo) {
  ScratchDir dir;
  dir.write("vantrix.coo", kCoo);
  for (const char* arguments :
       {"--bogus", "--from x", "--from 3 --to 1", "a b", "--from 9:60", "--to 9:40:00x",
        "--from 10:00 --to 9:59:59.9", "--track-interval -1", "--leap-seconds x"}) {
    Result r = report(dir, dir.path() + " " + arguments);
    EXPECT_EQ(r.status, 2) << arguments << ": " << r.err;
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(ReportCli, HelpNamesEveryOptionAndTheTimeScale) {
  ScratchDir dir;
  Result r = report(dir, "--help");
  EXPECT_EQ(r.status, 0);
  for (const char* text :
       {"RUN_DIR", "--output", "--console", "--from", "--to", "--title", "--utc", "--leap-seconds",
        "--track-interval", "hh:mm", "GPS time, not UTC", "leap seconds"}) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  }
}

TEST(ReportCli, UnusableRunExitsOneAndWritesNothing) {
  ScratchDir dir;
  struct Case {
    const char* name;
    std::string arguments;
    const char* message;
  };
  // Both coordinate lines are good, so the malformed case has to get as far as the second velocity
  // line.
  dir.write("vantrix.coo", kCoo + kCoo);
  dir.write("vantrix.vel", kVel + kVel.substr(2));  // second line is not a line of the layout
  dir.write("report.html", "an earlier report");
  std::filesystem::create_directory(dir.file("empty"));
  // The console case uses the same directory with the bad velocity line, yet its message must name
  // gone.txt.
  for (const Case& c :
       {Case{"malformed", dir.path(), "vantrix.vel:2:"},
        Case{"no directory", dir.file("nowhere"), "no such directory"},
        Case{"no coordinates", dir.file("empty") + " -o " + dir.file("out"), "vantrix.coo"},
        Case{"console missing", dir.path() + " --console " + dir.file("gone.txt"), "gone.txt"}}) {
    Result r = report(dir, c.arguments);
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
  }
  EXPECT_EQ(dir.read("report.html"), "an earlier report");
  EXPECT_EQ(filesIn(dir.path()), 4u);  // coo, vel, the earlier report, empty/
  EXPECT_EQ(filesIn(dir.file("empty")), 0u);
}

TEST(ReportCli, CutLastLineIsAWarning) {
  ScratchDir dir;
  // The second line stops after 30 characters, inside its third number, and has no line end.
  dir.write("vantrix.coo", kCoo + kCoo.substr(0, 30));
  Result r = report(dir, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("vantrix.coo:2: last line cut off"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no console file"), std::string::npos) << r.err;
  for (const char* name : {"report.html", "track.kml", "track.gpx", "vantrix.csv", "summary.json"}) {
    EXPECT_TRUE(dir.exists(name)) << name;
  }
  std::string csv = dir.read("vantrix.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2);
  EXPECT_NE(dir.read("summary.json").find("\"cut_last_line\": true"), std::string::npos);
}

// A run thinned on the page keeps every line in report-data/ beside it; the folder follows the
// page: replaced by the next report, removed when the next page needs none, and never left
// half-made by a report that fails.
TEST(ReportCli, DetailFilesFollowThePage) {
  ScratchDir dir;
  std::string many;
  // 0.0000278 h is about 0.1 s, so the 5000 lines run from 9.5 h to about 9.639 h with rising
  // times.
  for (int i = 0; i < 5000; ++i) {
    char time[16];
    std::snprintf(time, sizeof time, "%11.7f", 9.5 + i * 0.0000278);
    many += time + kCoo.substr(11);
  }
  dir.write("vantrix.coo", many);
  Result r = report(dir, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.exists("report-data/coo-0.js"));
  EXPECT_TRUE(dir.exists("report-data/coo-1.js"));
  EXPECT_FALSE(dir.exists("report-data/coo-2.js"));
  // Readable like the page: the folder's mode follows the umask, not mkdtemp's owner-only one.
  auto perms = std::filesystem::status(dir.file("report-data")).permissions();
  auto pagePerms = std::filesystem::status(dir.file("report.html")).permissions();
  // Only the read bit for others is compared, and with the page's, so the test holds under a
  // strict umask as well as a usual one.
  EXPECT_EQ(perms & std::filesystem::perms::others_read, pagePerms & std::filesystem::perms::others_read);
  std::string summary = dir.read("summary.json");
  EXPECT_NE(summary.find("\"files\": 2"), std::string::npos) << summary;

  // No folder of the report's own (the new one half-made, the old one moved aside) stays.
  auto noLeftovers = [&dir] {
    // The leading dot tells a temporary folder from report-data itself, which may stay.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".report-data"), std::string::npos) << entry.path();
    }
  };

  dir.write("vantrix.coo", many + "  9.6");  // a cut last line: still a report
  // With the file gone, its return can only come from this second report.
  std::filesystem::remove(dir.file("report-data/coo-1.js"));
  r = report(dir, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.exists("report-data/coo-1.js"));  // the folder was made anew
  noLeftovers();

  // 80 of the 82 characters, an x and a line end: a complete line that is wrong, where the cut one
  // above only warned.
  dir.write("vantrix.coo", many + kCoo.substr(0, 80) + "x\r\n");  // malformed: nothing changes
  r = report(dir, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(dir.exists("report-data/coo-1.js"));
  noLeftovers();

  dir.write("vantrix.coo", kCoo + kCoo);
  r = report(dir, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(dir.exists("report-data"));
  noLeftovers();
}

}  // namespace
