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

// Six coordinates lines 1 s apart, as vantrix writes them.
Lines coordinates() {
  Lines lines;
  for (int n = 0; n < 6; ++n) {
    char line[128];
    // With these widths the time ends in column 11, latitude fills 12-23, longitude 24-36, height
    // 37-45 and the next field 46-53. A line is 82 characters long. The cases below address fields
    // by these columns, so changing a width here means changing their numbers too.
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

// Writes the same files to two folders, with the case's change applied to the second, runs the
// program with --json and checks just the values the case sets. Further checks at the end limit
// which columns may appear.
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
  // This case and UnreadableFile are recognised by their names, because their set-up concerns the
  // folder itself and not the lines in it. Renaming either in the table would silently drop its
  // set-up.
  std::string newPath = std::string(c.name) == "MissingFolder" ? newDir.file("nothing") : newDir.path();
  if (std::string(c.name) == "UnreadableFile") {
    // The file has to go first, since a directory cannot be created under a name that is taken.
    // The program then meets a directory where it expects vantrix.coo.
    std::filesystem::remove(newDir.file("vantrix.coo"));
    std::filesystem::create_directory(newDir.file("vantrix.coo"));
  }

  CompareResult r =
      runCompare("--json " + c.options + " " + shellQuoted(oldDir.path()) + " " + shellQuoted(newPath));
  // Has to be fatal: the JSON is parsed only for exit status 0 or 1, so after any other status the
  // lookups below would have nothing to read.
  ASSERT_EQ(r.exitStatus, c.exit) << r.out << r.err;
  // A case with exit status 2 must set `error`, because the search takes it without a null check.
  // Such a run has to leave standard output empty, so there is no JSON to go on with.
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
  // Compares one count of the vantrix.coo entry and skips it when the case left it at -1; 0 is a
  // real expectation.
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
    }
    if (!std::isnan(c.largest)) {
      // Exact equality is intended. Subtracting the parsed latitudes as doubles could not give
      // 1e-7, since doubles near 48 lie about 7e-15 apart, so the reported difference has to come
      // out as the decimal value itself.
      EXPECT_EQ(column->at("largest_difference").get<double>(), c.largest);
    }
    // Only the changed column shows a difference.
    EXPECT_EQ(coo->at("columns").size(), 1u) << coo->at("columns").dump();
  }
  if (c.columnsShown >= 0) {
    // A count of 0 states that unpaired lines, or lines differing only in their line ends, put
    // nothing in the column list.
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
        Case{.name = "UnknownOption", .options = "--frobnicate", .exit = 2, .error = "frobnicate"}),
    [](const ::testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

// The console's summary compared value by value, with and without a tolerance.
TEST(CompareConsole, SummaryValueByValue) {
  ScratchDir oldDir, newDir;
  Files files{{"vantrix.coo", coordinates()}, {"console.txt", console()}};
  write(oldDir, files);
  // The old folder is already written, so only the new one gets 10.52. The text is seven
  // characters, padding included, like the one it replaces.
  replace(files["console.txt"], 4, 45, "  10.52");
  write(newDir, files);
  // Both passes compare the same two folders, so the tolerance alone turns the verdict and the
  // exit status.
  for (bool tolerant : {false, true}) {
    CompareResult r = runCompare(std::string("--json ") + (tolerant ? "--tolerance duration_min=0.05 " : "") +
                                 shellQuoted(oldDir.path()) + " " + shellQuoted(newDir.path()));
    ASSERT_EQ(r.exitStatus, tolerant ? 0 : 1) << r.out << r.err;
    const nlohmann::json* entry = fileEntry(r.json, "console.txt");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->at("verdict"), tolerant ? "within tolerance" : "differs");
    ASSERT_EQ(entry->at("summary").size(), 1u) << entry->dump();
    const nlohmann::json& value = entry->at("summary")[0];
    EXPECT_EQ(value.at("name"), "duration_min");
    // The old and new values are reported as the text of the field, leading blanks included, while
    // the difference is a number.
    EXPECT_EQ(value.at("old"), "  10.50");
    EXPECT_EQ(value.at("new"), "  10.52");
    // Exact again: 10.52 - 10.50 in doubles is not the double nearest 0.02.
    EXPECT_EQ(value.at("difference").get<double>(), 0.02);
    EXPECT_EQ(value.at("within_tolerance"), tolerant);
    EXPECT_EQ(entry->at("first_difference").at("old").at("line"), 4);
  }
}

// A file only one run has is a difference; a file neither has is not.
TEST(CompareFolders, FilePresentInOneRunOnly) {
  ScratchDir oldDir, newDir;
  Files files{{"vantrix.coo", coordinates()}};
  write(oldDir, files);
  // An empty list makes an empty file, so it is the file's presence, not any line in it, that
  // counts as the difference.
  files["vantrix.vel"] = {};
  write(newDir, files);
  CompareResult r = runCompare("--json " + shellQuoted(oldDir.path()) + " " + shellQuoted(newDir.path()));
  ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;
  EXPECT_EQ(fileEntry(r.json, "vantrix.coo")->at("verdict"), "identical");
  EXPECT_EQ(fileEntry(r.json, "vantrix.vel")->at("verdict"), "differs");
  EXPECT_EQ(fileEntry(r.json, "vantrix.vel")->at("in_new"), true);
  // The two files missing from both folders are treated differently: test.vel still gets an entry
  // saying so, while console.txt gets no entry at all.
  EXPECT_EQ(fileEntry(r.json, "test.vel")->at("verdict"), "absent in both");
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
  // A fresh call gives the unchanged line, because latDigit has altered the one in `files`.
  // Neither text has a line end, so the report must print the lines without their CR.
  std::string oldLine = coordinates()[2];
  // The marker is indented by the 8 characters of "    OLD " plus the 22 columns before column 23,
  // which puts it under the changed digit.
  std::string expected = "  first difference: OLD line 3, NEW line 3, column 23\n    OLD " + oldLine +
                         "\n    NEW " + files["vantrix.coo"][2] + "\n" + std::string(8 + 22, ' ') + "^\n";
  EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nresult: differs\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vantrix::compare::testing
