// vantrix-compare on small run folders, one change per case: what it reports and its exit status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "compare/CompareRun.h"
#include "support/WholeRun.h"

namespace vantrix::compare::testing {
namespace {

using vantrix::testing::ScratchDir;
using Lines = std::vector<std::string>;
using Files = std::map<std::string, Lines>;  // file name -> lines without their line ends

// Coordinates lines 1 s apart (six unless told), as vantrix writes them.
Lines coordinates(int count = 6) {
  Lines lines;
  for (int n = 0; n < count; ++n) {
    char line[128];
    std::snprintf(line, sizeof line, " %10.7f%12.7f%13.7f%9.1f%8.3f%8.3f%9.3f %11.2f", 9.5 + n / 3600.0,
                  48.3538 + n * 1e-5, 11.7861 - n * 2e-5, 453.5 + n, 0.5 + n, -1.25 * n, 173.001 + n,
                  453.54 + n);
    lines.emplace_back(line);
  }
  return lines;
}

Lines console() {
  return {" --- VANTRIX ---",
          "",
          " Date: 2024  5 14",
          " Start pc time   9:29, stop  9:40, duration:  10.50 min",
          " Start GPS time  9:30, nav  9:31",
          " Total records read:   37950, wanted type read:   15000, output:   14999",
          " No of recs subadr 6,8,16,17,29:     1500     300    1500   15000    7500",
          " Average logging rate: 23.8 Hz, max time break:    0.02 sec at  9.500006"};
}

// An entry with no lines still creates its file, with zero bytes. Writing happens at the moment of
// the call, so a test can change `files` afterwards and write the result to a second folder.
void write(const ScratchDir& dir, const Files& files, bool lf = false) {
  for (const auto& [name, lines] : files) {
    std::string content;
    // The console text gets plain LF whatever `lf` says, so a case that sets newWithLf changes the
    // line ends of the coordinates file alone.
    for (const std::string& line : lines) content += line + (lf || name == "console.txt" ? "\n" : "\r\n");
    dir.write(name, content);
  }
}

// Character `column` (from 1) of line `line` (from 1) replaced by `text`.
void replace(Lines& lines, std::size_t line, std::size_t column, const std::string& text) {
  // Overwrites as many characters as `text` has, so the fields after it keep their columns as long
  // as the text ends within the line. A line number outside the file throws from at().
  lines.at(line - 1).replace(column - 1, text.size(), text);
}

// The table fills this with designated initializers, which must name the members in declaration
// order; moving a member here can stop the table from compiling.
struct Case {
  const char* name;
  std::function<void(Files&)> change = {};  // applied to NEW's files
  std::string options = {};
  bool newWithLf = false;
  // Expected; -1 (or null) where the case does not look.
  int exit = 1;
  const char* verdict = nullptr;  // of vantrix.coo
  // `differing` and `within` count lines paired between the two files, while a line without a
  // partner counts in onlyOld or onlyNew. Dropping one line therefore expects differing 0 and
  // onlyOld 1.
  int differing = -1, within = -1, onlyOld = -1, onlyNew = -1, lineEnds = -1;
  const char* column = nullptr;
  // A pair of fields where one has no number counts as not comparable instead of differing: stars
  // against a height give columnDiffering 0 and columnNotComparable 1, although the line itself
  // counts as differing.
  int columnDiffering = -1, columnWithin = -1, columnNotComparable = -1;
  int columnsShown = -1;  // columns with any difference
  // NaN means "does not look" here, and the value is read only when `column` is set too.
  double largest = NAN;
  int firstOld = -1, firstNew = -1, firstColumn = -1;
  const char* error = nullptr;  // part of the message on standard error (exit 2)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// It makes a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CompareFiles : public ::testing::TestWithParam<Case> {};

TEST_P(CompareFiles, ReportsTheChange) {
  const Case& c = GetParam();
  ScratchDir root;
  std::filesystem::create_directories(root.file("old"));
  std::filesystem::create_directories(root.file("new"));
  Files oldFiles{{"vantrix.coo", coordinates()}, {"console.txt", console()}};
  Files newFiles = oldFiles;
  if (c.change) c.change(newFiles);
  ScratchDir oldDir, newDir;
  write(oldDir, oldFiles);
  write(newDir, newFiles, c.newWithLf);
  std::string newPath = std::string(c.name) == "MissingFolder" ? newDir.file("nothing") : newDir.path();
  if (std::string(c.name) == "UnreadableFile") {
    std::filesystem::remove(newDir.file("vantrix.coo"));
    std::filesystem::create_directory(newDir.file("vantrix.coo"));
  }

  CompareResult r =
      runCompare("--json " + c.options + " " + shellQuoted(oldDir.path()) + " " + shellQuoted(newPath));
  ASSERT_EQ(r.exitStatus, c.exit) << r.out << r.err;
  if (c.exit == 2) {
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    return;
  }
  EXPECT_EQ(r.json.at("exit_status"), c.exit);
  const nlohmann::json* coo = fileEntry(r.json, "vantrix.coo");
  ASSERT_NE(coo, nullptr);
  if (c.verdict) {
    EXPECT_EQ(coo->at("verdict"), c.verdict);
  }
  auto expect = [&](const char* key, int value) {
    if (value >= 0) {
      EXPECT_EQ(coo->at(key), value) << key;
    }
  };
  expect("differing_lines", c.differing);
  expect("within_tolerance_lines", c.within);
  expect("only_in_old", c.onlyOld);
  expect("only_in_new", c.onlyNew);
  expect("line_end_differences", c.lineEnds);
  if (c.firstOld >= 0) {
    const nlohmann::json& first = coo->at("first_difference");
    EXPECT_EQ(first.at("old").at("line"), c.firstOld);
    if (c.firstNew > 0) {
      EXPECT_EQ(first.at("new").at("line"), c.firstNew);
    }
    if (c.firstNew == 0) {
      EXPECT_TRUE(first.at("new").is_null());
    }
    EXPECT_EQ(first.at("column"), c.firstColumn);
  }
  if (c.column) {
    const nlohmann::json* column = columnEntry(*coo, c.column);
    ASSERT_NE(column, nullptr) << c.column;
    if (c.columnDiffering >= 0) {
      EXPECT_EQ(column->at("differing"), c.columnDiffering);
    }
    if (c.columnWithin >= 0) {
      EXPECT_EQ(column->at("within_tolerance"), c.columnWithin);
    }
    if (c.columnNotComparable >= 0) {
      EXPECT_EQ(column->at("not_comparable"), c.columnNotComparable);
      // The first such line is named from the first one on.
      EXPECT_EQ(column->contains("first_not_comparable"), c.columnNotComparable > 0) << column->dump();
    }
    if (!std::isnan(c.largest)) {
      EXPECT_EQ(column->at("largest_difference").get<double>(), c.largest);
    }
    // Only the changed column shows a difference.
    EXPECT_EQ(coo->at("columns").size(), 1u) << coo->at("columns").dump();
  }
  if (c.columnsShown >= 0) {
    EXPECT_EQ(coo->at("columns").size(), static_cast<std::size_t>(c.columnsShown))
        << coo->at("columns").dump();
  }
}

// The last digit of line 3's latitude (columns 12-23), one step up.
void latDigit(Files& f) {
  std::string& line = f["vantrix.coo"].at(2);
  line[22] = line[22] == '9' ? '8' : static_cast<char>(line[22] + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareFiles,
    ::testing::Values(
        Case{.name = "Identical", .exit = 0, .verdict = "identical"},
        Case{.name = "OneDigit",
             .change = latDigit,
             .verdict = "differs",
             .differing = 1,
             .onlyOld = 0,
             .onlyNew = 0,
             .column = "lat_deg",
             .columnDiffering = 1,
             .largest = 1e-7,
             .firstOld = 3,
             .firstNew = 3,
             .firstColumn = 23},
        Case{.name = "SignChanged",  // pitch of line 4, 3.500 -> -3.500
             .change = [](Files& f) { replace(f["vantrix.coo"], 4, 46, "  -3.500"); },
             .verdict = "differs",
             .differing = 1,
             .column = "pitch_deg",
             .columnDiffering = 1,
             .largest = 7.0,
             .firstOld = 4,
             .firstNew = 4,
             .firstColumn = 48},
        Case{.name = "LineMissingInTheMiddle",
             .change = [](Files& f) { f["vantrix.coo"].erase(f["vantrix.coo"].begin() + 2); },
             .verdict = "differs",
             .differing = 0,
             .onlyOld = 1,
             .onlyNew = 0,
             .columnsShown = 0,
             .firstOld = 3,
             .firstNew = 3,
             .firstColumn = 8},
        Case{.name = "LineMissingAtTheEnd",
             .change = [](Files& f) { f["vantrix.coo"].pop_back(); },
             .verdict = "differs",
             .differing = 0,
             .onlyOld = 1,
             .onlyNew = 0,
             .columnsShown = 0,
             .firstOld = 6,
             .firstNew = 0,
             .firstColumn = 1},
        Case{.name = "ExtraLine",  // half a second after line 4
             .change =
                 [](Files& f) {
                   Lines& l = f["vantrix.coo"];
                   std::string extra = l[3];
                   extra.replace(1, 10, " 9.5009722");
                   l.insert(l.begin() + 4, extra);
                 },
             .verdict = "differs",
             .differing = 0,
             .onlyOld = 0,
             .onlyNew = 1,
             .columnsShown = 0,
             .firstOld = 5,
             .firstNew = 5,
             .firstColumn = 7},
        // A line whose time differs is one output step with another time, not a missing line
        // and an extra one, as long as the next line of the file that is behind does not come
        // before it.
        Case{.name = "TimeEarlierInNew",  // line 3 half a second early
             .change = [](Files& f) { replace(f["vantrix.coo"], 3, 2, " 9.5004167"); },
             .verdict = "differs",
             .differing = 1,
             .onlyOld = 0,
             .onlyNew = 0,
             .column = "time_h",
             .columnDiffering = 1,
             .largest = 0.0001389},
        Case{.name = "TimeLaterInNew",  // line 3 half a second late
             .change = [](Files& f) { replace(f["vantrix.coo"], 3, 2, " 9.5006944"); },
             .verdict = "differs",
             .differing = 1,
             .onlyOld = 0,
             .onlyNew = 0,
             .column = "time_h",
             .columnDiffering = 1,
             .largest = 0.0001388},
        // Line 3 a whole second late, at the time of line 4: without a tolerance line 3 is missing
        // from NEW; a time tolerance of more than a second makes it the same output step.
        Case{.name = "TimeLateByAStep",
             .change = [](Files& f) { replace(f["vantrix.coo"], 3, 2, " 9.5008333"); },
             .verdict = "differs",
             .onlyOld = 1,
             .onlyNew = 1},
        Case{.name = "TimeToleranceAlignsTheStep",
             .change = [](Files& f) { replace(f["vantrix.coo"], 3, 2, " 9.5008333"); },
             .options = "--tolerance time_h=0.0003",
             .exit = 0,
             .verdict = "within tolerance",
             .differing = 0,
             .within = 1,
             .onlyOld = 0,
             .onlyNew = 0,
             .column = "time_h",
             .columnDiffering = 0,
             .columnWithin = 1},
        Case{.name = "StarAgainstNumber",
             .change = [](Files& f) { replace(f["vantrix.coo"], 2, 37, "*********"); },
             .verdict = "differs",
             .differing = 1,
             .column = "height_m",
             .columnDiffering = 0,
             .columnNotComparable = 1,
             .firstOld = 2,
             .firstNew = 2,
             .firstColumn = 37},
        Case{.name = "LfAgainstCrLf",
             .newWithLf = true,
             .verdict = "differs",
             .differing = 6,
             .onlyOld = 0,
             .onlyNew = 0,
             .lineEnds = 6,
             .columnsShown = 0,
             .firstOld = 1,
             .firstNew = 1,
             .firstColumn = 83},
        Case{.name = "WithinTolerance",
             .change = latDigit,
             .options = "--tolerance lat_deg=1e-6",
             .exit = 0,
             .verdict = "within tolerance",
             .differing = 0,
             .within = 1,
             .column = "lat_deg",
             .columnDiffering = 0,
             .columnWithin = 1,
             .largest = 1e-7},
        Case{.name = "ToleranceOfExactlyTheDifference",  // one step of the last digit, typed as such
             .change = latDigit,
             .options = "--tolerance lat_deg=0.0000001",
             .exit = 0,
             .verdict = "within tolerance",
             .within = 1},
        Case{.name = "TwoTolerances",  // latitude and, on another line, height within theirs
             .change =
                 [](Files& f) {
                   latDigit(f);
                   replace(f["vantrix.coo"], 5, 37, "    458.0");
                 },
             .options = "--tolerance lat_deg=1e-6 --tolerance height_m=0.5",
             .exit = 0,
             .verdict = "within tolerance",
             .differing = 0,
             .within = 2,
             .columnsShown = 2},
        Case{.name = "BeyondTolerance",
             .change = latDigit,
             .options = "--tolerance lat_deg=5e-8",
             .verdict = "differs",
             .differing = 1,
             .within = 0,
             .column = "lat_deg",
             .columnDiffering = 1,
             .columnWithin = 0},
        Case{.name = "ToleranceOfAnotherColumn",
             .change = latDigit,
             .options = "--tolerance lon_deg=1",
             .verdict = "differs",
             .differing = 1,
             .column = "lat_deg",
             .columnDiffering = 1},
        Case{.name = "MissingFolder", .exit = 2, .error = "no such folder"},
        Case{.name = "UnreadableFile", .exit = 2, .error = "vantrix.coo: is a directory"},
        Case{.name = "MalformedLine",
             .change = [](Files& f) { replace(f["vantrix.coo"], 4, 12, "  abc"); },
             .exit = 2,
             .error = "vantrix.coo:4: column 12"},
        Case{.name = "UnknownToleranceName",
             .options = "--tolerance latitude=1",
             .exit = 2,
             .error = "no column latitude"},
        Case{.name = "NegativeTolerance",
             .options = "--tolerance lat_deg=-1",
             .exit = 2,
             .error = "at least 0"},
        Case{
            .name = "InfiniteTolerance", .options = "--tolerance lat_deg=inf", .exit = 2, .error = "lat_deg"},
        Case{.name = "NotANumberTolerance",
             .options = "--tolerance lat_deg=nan",
             .exit = 2,
             .error = "lat_deg"},
        Case{.name = "UnknownOption",
             .options = "--frobnicate",
             .exit = 2,
             .error = "unknown option --frobnicate"},
        Case{.name = "TolerancePartlyANumber",
             .options = "--tolerance lat_deg=1e-6x",
             .exit = 2,
             .error = "lat_deg"},
        Case{.name = "UnknownShortOption", .options = "-q", .exit = 2, .error = "unknown option -q"}),
    [](const ::testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

// The console's summary compared value by value, with and without a tolerance.
TEST(CompareConsole, SummaryValueByValue) {
  ScratchDir oldDir, newDir;
  Files files{{"vantrix.coo", coordinates()}, {"console.txt", console()}};
  write(oldDir, files);
  replace(files["console.txt"], 4, 45, "  10.52");
  write(newDir, files);
  // The difference is 0.02: a tolerance of exactly that is met, one a little smaller is not.
  const struct {
    const char* option;
    bool tolerant;
  } cases[] = {{"", false},
               {"--tolerance duration_min=0.05 ", true},
               {"--tolerance duration_min=0.02 ", true},
               {"--tolerance duration_min=0.019 ", false},
               {"--tolerance total_records=100 ", false}};
  for (const auto& [option, tolerant] : cases) {
    SCOPED_TRACE(option);
    CompareResult r = runCompare(std::string("--json ") + option + shellQuoted(oldDir.path()) + " " +
                                 shellQuoted(newDir.path()));
    ASSERT_EQ(r.exitStatus, tolerant ? 0 : 1) << r.out << r.err;
    const nlohmann::json* entry = fileEntry(r.json, "console.txt");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->at("verdict"), tolerant ? "within tolerance" : "differs");
    EXPECT_EQ(entry->at("differing_lines"), tolerant ? 0 : 1);
    EXPECT_EQ(entry->at("within_tolerance_lines"), tolerant ? 1 : 0);
    ASSERT_EQ(entry->at("summary").size(), 1u) << entry->dump();
    const nlohmann::json& value = entry->at("summary")[0];
    EXPECT_EQ(value.at("name"), "duration_min");
    EXPECT_EQ(value.at("old"), "  10.50");
    EXPECT_EQ(value.at("new"), "  10.52");
    EXPECT_EQ(value.at("difference").get<double>(), 0.02);
    EXPECT_EQ(value.at("within_tolerance"), tolerant);
    EXPECT_EQ(entry->at("first_difference").at("old").at("line"), 4);
  }
}

// An integer value of the summary differs by whole units, and the text says so without decimals.
TEST(CompareConsole, IntegerSummaryValue) {
  ScratchDir oldDir, newDir;
  Files files{{"console.txt", console()}};
  write(oldDir, files);
  replace(files["console.txt"], 6, 24, "37952");
  write(newDir, files);
  CompareResult r =
      runCompare(shellQuoted(oldDir.file("console.txt")) + " " + shellQuoted(newDir.file("console.txt")));
  ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("total_records: OLD \"   37950\", NEW \"   37952\", difference 2\n"),
            std::string::npos)
      << r.out;
}

// A line at the end of one console only is counted, as any line found in one file only.
TEST(CompareConsole, LineAtTheEndOfOneOnly) {
  ScratchDir oldDir, newDir;
  Files files{{"console.txt", console()}};
  write(oldDir, files);
  files["console.txt"].push_back(" one more line");
  write(newDir, files);
  CompareResult r = runCompare("--json " + shellQuoted(oldDir.file("console.txt")) + " " +
                               shellQuoted(newDir.file("console.txt")));
  ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;
  const nlohmann::json& file = r.json.at("files").at(0);
  EXPECT_EQ(file.at("only_in_new"), 1);
  EXPECT_EQ(file.at("new_lines"), 9);
}

// Files of the same size are compared byte for byte to their ends, past the first large read.
TEST(CompareFiles, SameSizeDifferingOnlyNearTheEnd) {
  ScratchDir oldDir, newDir;
  Lines lines;  // 2.5 MB: 30,000 lines a tenth of a second apart
  for (int n = 0; n < 30000; ++n) {
    char line[128];
    std::snprintf(line, sizeof line, " %10.7f%12.7f%13.7f%9.1f%8.3f%8.3f%9.3f %11.2f", 9.5 + n / 36000.0,
                  48.3538, 11.7861, 453.5, 0.5, -1.25, 173.001, 453.54);
    lines.emplace_back(line);
  }
  Files files{{"vantrix.coo", lines}};
  write(oldDir, files);
  replace(files["vantrix.coo"], 29999, 23, "9");
  write(newDir, files);
  CompareResult r = runCompare("--json " + shellQuoted(oldDir.path()) + " " + shellQuoted(newDir.path()));
  ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;
  EXPECT_EQ(fileEntry(r.json, "vantrix.coo")->at("differing_lines"), 1);
}

// A folder with no file of a run against one with a file is a difference; two such folders
// are trouble (probably not run folders at all).
TEST(CompareFolders, RunFilesInOneFolderOnlyOrInNeither) {
  ScratchDir oldDir, newDir;
  write(newDir, {{"vantrix.coo", coordinates()}});
  CompareResult r = runCompare("--json " + shellQuoted(oldDir.path()) + " " + shellQuoted(newDir.path()));
  ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;
  EXPECT_EQ(fileEntry(r.json, "vantrix.coo")->at("in_old"), false);
  ScratchDir emptyDir;
  r = runCompare(shellQuoted(oldDir.path()) + " " + shellQuoted(emptyDir.path()));
  EXPECT_EQ(r.exitStatus, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("holds vantrix.coo, vantrix.vel or test.vel"), std::string::npos) << r.err;
}

// A file only one run has is a difference; a file neither has is not.
TEST(CompareFolders, FilePresentInOneRunOnly) {
  ScratchDir oldDir, newDir;
  Files files{{"vantrix.coo", coordinates()}};
  write(oldDir, files);
  files["vantrix.vel"] = {};
  write(newDir, files);
  CompareResult r = runCompare("--json " + shellQuoted(oldDir.path()) + " " + shellQuoted(newDir.path()));
  ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;
  EXPECT_EQ(fileEntry(r.json, "vantrix.coo")->at("verdict"), "identical");
  EXPECT_EQ(fileEntry(r.json, "vantrix.vel")->at("verdict"), "differs");
  EXPECT_EQ(fileEntry(r.json, "vantrix.vel")->at("in_new"), true);
  EXPECT_EQ(fileEntry(r.json, "test.vel")->at("verdict"), "absent in both");
  EXPECT_EQ(fileEntry(r.json, "test.vel")->at("old_path"), oldDir.file("test.vel"));
  EXPECT_EQ(fileEntry(r.json, "test.vel")->at("new_path"), newDir.file("test.vel"));
  EXPECT_EQ(fileEntry(r.json, "console.txt"), nullptr);
}

// The text report: the first difference with both lines and a marker under the column.
TEST(CompareText, FirstDifferenceWithMarker) {
  ScratchDir oldDir, newDir;
  Files files{{"vantrix.coo", coordinates()}};
  write(oldDir, files);
  latDigit(files);
  write(newDir, files);
  CompareResult r =
      runCompare(shellQuoted(oldDir.file("vantrix.coo")) + " " + shellQuoted(newDir.file("vantrix.coo")));
  ASSERT_EQ(r.exitStatus, 1) << r.err;
  std::string oldLine = coordinates()[2];
  std::string expected = "  first difference: OLD line 3, NEW line 3, column 23\n    OLD " + oldLine +
                         "\n    NEW " + files["vantrix.coo"][2] + "\n" + std::string(8 + 22, ' ') + "^\n";
  EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  // The table of the columns that differ, with the one that does.
  EXPECT_NE(r.out.find("\n  lat_deg "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n  column                   unit   differing"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n  lat_deg                  deg            1 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nresult: differs\n"), std::string::npos) << r.out;
}

// Two files of a name that is none of the run's: the kind is told by the length of the first
// line, whatever the name's length; both sizes are reported.
TEST(CompareFiles, KindToldByTheFirstLine) {
  for (const char* name : {"ab", "abc", "abcd", "flight.dat"}) {
    SCOPED_TRACE(name);
    ScratchDir oldDir, newDir;
    Lines lines = coordinates();
    write(oldDir, {{name, lines}});
    lines.push_back(lines.back());
    write(newDir, {{name, lines}});
    CompareResult r =
        runCompare("--json " + shellQuoted(oldDir.file(name)) + " " + shellQuoted(newDir.file(name)));
    ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;
    const nlohmann::json& file = r.json.at("files").at(0);
    EXPECT_EQ(file.at("name"), "vantrix.coo");
    EXPECT_EQ(file.at("old_bytes"), 6 * (lines[0].size() + 2));
    EXPECT_EQ(file.at("new_bytes"), 7 * (lines[0].size() + 2));
    EXPECT_EQ(file.at("only_in_new"), 1);
  }
}

// Two files given by name: the name tells the kind, and with it the columns' names.
TEST(CompareFiles, KindToldByTheName) {
  const struct {
    const char* name;
    const char* format;
    const char* secondColumn;
  } cases[] = {{"vantrix.vel", " %10.7f%13.5f%13.5f%11.5f%9.4f%9.4f%9.4f%8.2f", "vel1_m_s"},
               {"test.vel", " %10.7f%13.5f%13.5f%11.5f%9.4f%9.4f", "test_height_m"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines;
    for (int n = 0; n < 3; ++n) {
      char line[128];
      std::snprintf(line, sizeof line, c.format, 9.5 + n / 3600.0, 12.5, -3.25, 0.5, 0.01, 0.02, 9.81, 1.5);
      lines.emplace_back(line);
    }
    ScratchDir oldDir, newDir;
    write(oldDir, {{c.name, lines}});
    replace(lines, 2, 24, "6");  // the second column's last digit: 12.50000 -> 12.50006
    write(newDir, {{c.name, lines}});
    CompareResult r =
        runCompare("--json " + shellQuoted(oldDir.file(c.name)) + " " + shellQuoted(newDir.file(c.name)));
    ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;
    const nlohmann::json& file = r.json.at("files").at(0);
    EXPECT_EQ(file.at("name"), c.name);
    ASSERT_EQ(file.at("columns").size(), 1u) << file.dump();
    EXPECT_NE(columnEntry(file, c.secondColumn), nullptr) << file.at("columns").dump();
  }
}

// The stretches of lines found in one file only are listed up to 200; the others are counted.
// A stretch that was left out stays left out as it grows.
TEST(CompareFiles, StretchesInOneFileOnlyBeyondTheListed) {
  ScratchDir oldDir, newDir;
  const Lines all = coordinates(410);
  Lines kept;
  for (std::size_t line = 1; line <= all.size(); ++line)
    if (!((line % 2 == 0 && line <= 402) || line == 405 || line == 406)) kept.push_back(all[line - 1]);
  write(oldDir, {{"vantrix.coo", all}});
  write(newDir, {{"vantrix.coo", kept}});
  CompareResult r = runCompare("--json " + shellQuoted(oldDir.path()) + " " + shellQuoted(newDir.path()));
  ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;
  const nlohmann::json* coo = fileEntry(r.json, "vantrix.coo");
  ASSERT_NE(coo, nullptr);
  EXPECT_EQ(coo->at("only_in_old"), 203);
  const nlohmann::json& ranges = coo->at("only_in_one");
  ASSERT_EQ(ranges.size(), 200u);
  EXPECT_EQ(ranges.back().at("first_line"), 400);
  EXPECT_EQ(ranges.back().at("last_line"), 400);
  EXPECT_EQ(coo->at("only_in_one_left_out"), 2);  // line 402, and lines 405 and 406
}

// The page of --html: the findings of each file that differs (none for an identical one) and a
// panel for every column whose numbers differ, the time column too, drawn over the line's time.
TEST(CompareHtml, FindingsAndPanelsOfWhatDiffers) {
  ScratchDir oldDir, newDir;
  Files files{{"vantrix.coo", coordinates()}, {"vantrix.vel", coordinates()}};
  write(oldDir, files);
  replace(files["vantrix.coo"], 3, 2, " 9.5006944");  // line 3 half a second late
  replace(files["vantrix.coo"], 5, 23, "1");          // and line 5's latitude a step up
  write(newDir, files);
  ScratchDir out;
  const std::string page = out.file("page.html");
  CompareResult r = runCompare("--html " + shellQuoted(page) + " " + shellQuoted(oldDir.path()) + " " +
                               shellQuoted(newDir.path()));
  ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;
  const std::string html = out.read("page.html");
  EXPECT_NE(html.find("id=\"findings-coo\""), std::string::npos);
  EXPECT_EQ(html.find("findings-vel"), std::string::npos);
  EXPECT_NE(html.find("coo-time_h"), std::string::npos);
  EXPECT_NE(html.find("coo-lat_deg"), std::string::npos);
  EXPECT_NE(html.find("\"x\":[9.5011111]"), std::string::npos);  // line 5's time
  EXPECT_EQ(html.find("\"x\":[48."), std::string::npos);
  EXPECT_NE(html.find("1 line differs; largest difference 0.0000001"), std::string::npos);  // lat's note
  // Every panel opens on the stretch from the first difference to the last.
  EXPECT_NE(html.find("\"span\":[9.50"), std::string::npos);
}

// The text report names the first "*" against a number of a column, also when it is the only one.
TEST(CompareText, StarAgainstNumber) {
  ScratchDir oldDir, newDir;
  Files files{{"vantrix.coo", coordinates()}};
  write(oldDir, files);
  replace(files["vantrix.coo"], 2, 37, "*********");
  write(newDir, files);
  CompareResult r =
      runCompare(shellQuoted(oldDir.file("vantrix.coo")) + " " + shellQuoted(newDir.file("vantrix.coo")));
  ASSERT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_NE(r.out.find("  height_m: 1 line with \"*\", NaN or Inf against a number, first at line 2/2: "),
            std::string::npos)
      << r.out;
}

// The text report counts line-end differences in words: one line end, or several lines.
TEST(CompareText, LineEndDifferencesInWords) {
  for (const std::size_t lf : {1u, 6u}) {
    SCOPED_TRACE(lf);
    ScratchDir oldDir, newDir;
    write(oldDir, {{"vantrix.coo", coordinates()}});
    std::string content;
    const Lines lines = coordinates();
    for (std::size_t i = 0; i < lines.size(); ++i) content += lines[i] + (i < lf ? "\n" : "\r\n");
    newDir.write("vantrix.coo", content);
    CompareResult r =
        runCompare(shellQuoted(oldDir.file("vantrix.coo")) + " " + shellQuoted(newDir.file("vantrix.coo")));
    ASSERT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.out.find(lf == 1 ? "line ends: 1 line ends with" : "line ends: 6 lines end with"),
              std::string::npos)
        << r.out;
  }
}

}  // namespace
}  // namespace vantrix::compare::testing
