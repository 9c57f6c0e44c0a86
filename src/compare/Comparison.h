// What a comparison of two runs (or two files) found, file by file: the findings that the text,
// JSON and HTML reports show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "page/MinMaxDecimator.h"

namespace vantrix::compare {

enum class Side { Old, New };

enum class Verdict {
  Identical,        // the same bytes
  WithinTolerance,  // bytes differ, but every difference is within the tolerances given
  Differs,
  AbsentInBoth,  // neither run has the file (a run without velocities)
  NotCompared,   // a console capture that only one run has
};

const char* verdictName(Verdict verdict);  // "identical", "within tolerance", ...

// A difference of two fields with `decimals` digits after the point, written with as many: the
// exact step between the two printed values (1e-7 apart shows as "0.0000001").
std::string formatDifference(double difference, int decimals);

// A line as the report shows it; number 0 means the file had ended.
struct ShownLine {
  std::size_t number = 0;
  std::string text;
  bool crlf = true;
};

// The first place where the two files stop agreeing, as in `cmp`: the current line of each and
// the first column (from 1) that differs, the line end counting as the column after the text.
struct FirstDifference {
  ShownLine oldLine, newLine;
  std::size_t column = 0;
};

// A stretch of consecutive lines found in only one of the files.
struct OnlyInOne {
  Side side = Side::Old;
  std::size_t firstLine = 0, lastLine = 0;
  std::string firstTime, lastTime;  // their time fields as printed
};

// Where a value was met: the line in each file and both fields as printed.
struct FieldPair {
  std::size_t oldLine = 0, newLine = 0;
  std::string oldText, newText;
};

struct ColumnDifferences {
  std::string name, unit, label;
  int decimals = 0;  // of the field: differences are multiples of its last digit
  std::optional<double> tolerance;
  std::size_t differing = 0;        // lines where two numbers differ by more than the tolerance
  std::size_t withinTolerance = 0;  // lines where they differ by no more than it
  std::size_t notComparable = 0;    // "*", NaN or Inf in one file where the other has a number
  std::optional<double> largest;    // largest absolute difference of two numbers
  FieldPair largestAt;
  FieldPair firstNotComparable;

  bool differs() const { return differing > 0 || notComparable > 0; }
  bool any() const { return differs() || withinTolerance > 0; }
};

// One value of the run summary that is not printed the same in both consoles.
struct SummaryDifference {
  std::string name, unit, label;
  int decimals = 0;
  std::string oldText, newText;
  std::optional<double> difference;  // new minus old, when both are numbers
  bool withinTolerance = false;
};

struct FileComparison {
  std::string name;  // "vantrix.coo", "vantrix.vel", "test.vel" or "console.txt"
  std::string oldPath, newPath;
  bool inOld = false, inNew = false;
  Verdict verdict = Verdict::Identical;
  std::uint64_t oldBytes = 0, newBytes = 0;

  // Filled when the bytes differ and both files were read line by line.
  bool comparedLines = false;
  std::size_t oldLines = 0, newLines = 0;
  std::size_t differingLines = 0;        // paired lines that differ beyond the tolerances
  std::size_t withinToleranceLines = 0;  // paired lines whose differences are all within them
  std::size_t onlyInOld = 0, onlyInNew = 0;
  std::size_t lineEndDifferences = 0;  // paired lines ended by CR LF in one file, LF in the other
  std::optional<FieldPair> firstLineEndDifference;  // texts "CR LF" / "LF"
  std::optional<FirstDifference> first;
  std::vector<OnlyInOne> onlyRanges;  // in file order, at most kMaxRanges
  std::size_t onlyRangesLeftOut = 0;
  std::vector<ColumnDifferences> columns;  // every field of the layout, in order
  std::vector<SummaryDifference> summary;  // console only
  std::vector<std::string> warnings;       // a cut last line, ...

  // Differences over time, one column per field: new minus old at each paired line that
  // differs (NaN where a field is equal or not a number), thinned for plotting.
  page::DecimatedSeries series;

  static constexpr std::size_t kMaxRanges = 200;
};

struct RunComparison {
  std::string oldPath, newPath;
  std::vector<FileComparison> files;
  // The versions of the programs that made each folder (job.json); empty for files, and for
  // folders without one.
  std::map<std::string, std::string> oldVersions, newVersions;

  Verdict overall() const;
  // As cmp and diff: 0 identical or within tolerance, 1 differences.
  int exitStatus() const { return overall() == Verdict::Differs ? 1 : 0; }
};

}  // namespace vantrix::compare
