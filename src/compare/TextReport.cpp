/*
 * Prints a run comparison as plain text: both paths, a section for each compared file, then the
 * overall verdict. A section opens with the file's verdict and stops there when the file is
 * identical or missing from a side. Otherwise the line counts follow, then the details that have
 * something to show, from the first difference down to the warnings. The figures and verdicts are
 * taken from the finished comparison; this code only chooses and words them.
 */
#include "compare/TextReport.h"

#include "compare/RunVersions.h"

#include "files/DisplayText.h"

#include <cstdio>
#include <string>

namespace vantrix::compare {
namespace {

const char* sideName(Side side) { return side == Side::Old ? "OLD" : "NEW"; }

std::string lines(std::size_t first, std::size_t last) {
  return first == last ? "line " + std::to_string(first)
                       : "lines " + std::to_string(first) + "-" + std::to_string(last);
}

// Line number 0 marks a side that had already ended. "[LF]" is added to a line without CRLF, since
// two lines that differ only in their line ends would otherwise look alike.
void writeShown(std::ostream& out, const char* side, const ShownLine& line) {
  out << "    " << side << " ";
  if (line.number == 0) {
    out << "(end of file)\n";
  } else {
    out << files::displayText(line.text) << (line.crlf ? "" : "  [LF]") << "\n";
  }
}

void writeFirst(std::ostream& out, const FirstDifference& first) {
  out << "  first difference: ";
  out << (first.oldLine.number ? "OLD line " + std::to_string(first.oldLine.number) : "OLD ended");
  out << ", " << (first.newLine.number ? "NEW line " + std::to_string(first.newLine.number) : "NEW ended");
  out << ", column " << first.column << "\n";
  writeShown(out, "OLD", first.oldLine);
  writeShown(out, "NEW", first.newLine);
  // The prefix is 8 characters wide, so column 1 needs 8 spaces to put the caret under the first
  // character.
  out << std::string(7 + first.column, ' ') << "^\n";  // under the column, after "    OLD "
}

// Takes two passes over the columns: the first prints the table, the second the values that could
// not be compared, so that these longer lines do not break up the table.
void writeColumns(std::ostream& out, const FileComparison& file) {
  bool any = false;
  for (const ColumnDifferences& c : file.columns) any = any || c.any();
  // Without this return, a file with no column differences would show a bare table header.
  if (!any) return;
  char row[256];
  // The field widths here must match those of the row format below, or the headings no longer
  // stand over their figures.
  std::snprintf(row, sizeof row, "  %-24s %-6s %9s %9s %11s  %s\n", "column", "unit", "differing", "within",
                "\"*\"/number", "largest difference (line OLD/NEW: OLD | NEW)");
  out << row;
  for (const ColumnDifferences& c : file.columns) {
    if (!c.any()) continue;
    std::string largest = "-";
    if (c.largest) {
      largest = formatDifference(*c.largest, c.decimals) + " (line " + std::to_string(c.largestAt.oldLine) +
                "/" + std::to_string(c.largestAt.newLine) + ": " + c.largestAt.oldText + " | " +
                c.largestAt.newText + ")";
    }
    // "-" says that no tolerance was set for the column; "0" says that one was set but no
    // difference fell within it.
    std::string within = c.tolerance ? std::to_string(c.withinTolerance) : "-";
    std::snprintf(row, sizeof row, "  %-24s %-6s %9zu %9s %11zu  ", c.name.c_str(), c.unit.c_str(),
                  c.differing, within.c_str(), c.notComparable);
    // The largest difference is written straight to the stream because it quotes text from the
    // files; inside the fixed buffer a long text would be cut off.
    out << row << largest << "\n";
  }
  for (const ColumnDifferences& c : file.columns) {
    if (c.notComparable == 0) continue;
    out << "  " << c.name << ": " << c.notComparable << (c.notComparable == 1 ? " line" : " lines")
        << " with \"*\", NaN or Inf against a number, first at line " << c.firstNotComparable.oldLine << "/"
        << c.firstNotComparable.newLine << ": \"" << files::displayText(c.firstNotComparable.oldText)
        << "\" | \"" << files::displayText(c.firstNotComparable.newText) << "\"\n";
  }
}

}  // namespace

void writeFileReport(const FileComparison& file, std::ostream& out) {
  out << file.name << ": " << verdictName(file.verdict);
  if (file.verdict == Verdict::Identical) {
    out << " (" << file.oldBytes << " bytes)\n";
    return;
  }
  // With one side missing there is nothing to count or align, so the size of the file that exists
  // is all that is reported.
  if (!file.inOld || !file.inNew) {
    if (file.verdict == Verdict::AbsentInBoth) {
      out << "\n";
    } else {
      out << ": only in " << (file.inOld ? "OLD" : "NEW") << " ("
          << (file.inOld ? file.oldBytes : file.newBytes) << " bytes)\n";
    }
    return;
  }
  out << "\n  lines: " << file.oldLines << " in OLD, " << file.newLines << " in NEW\n";
  out << "  differing lines: " << file.differingLines << ", within tolerance: " << file.withinToleranceLines
      << ", only in OLD: " << file.onlyInOld << ", only in NEW: " << file.onlyInNew << "\n";
  if (file.first) writeFirst(out, *file.first);
  for (const OnlyInOne& range : file.onlyRanges) {
    out << "  only in " << sideName(range.side) << ": " << lines(range.firstLine, range.lastLine);
    // The time is left out when the range has none, and a range of one line shows a single time
    // instead of "to" with the same line again.
    if (!range.firstTime.empty()) {
      out << " (time " << range.firstTime;
      if (range.lastLine != range.firstLine) out << " to " << range.lastTime;
      out << ")";
    }
    out << "\n";
  }
  // The ranges above may be only part of those found; this count keeps the reader from taking the
  // list as complete.
  if (file.onlyRangesLeftOut > 0) {
    out << "  ... and " << file.onlyRangesLeftOut << " more stretches of lines found in one file only\n";
  }
  if (file.firstLineEndDifference) {
    const FieldPair& f = *file.firstLineEndDifference;
    out << "  line ends: " << file.lineEndDifferences
        << (file.lineEndDifferences == 1 ? " line ends" : " lines end") << " with " << f.oldText
        << " in OLD and " << f.newText << " in NEW, first at line " << f.oldLine << "/" << f.newLine << "\n";
  }
  writeColumns(out, file);
  if (!file.summary.empty()) {
    out << "  run summary:\n";
    for (const SummaryDifference& d : file.summary) {
      out << "    " << d.name << (d.unit.empty() ? "" : " (" + d.unit + ")") << ": OLD \""
          << files::displayText(d.oldText) << "\", NEW \"" << files::displayText(d.newText) << "\"";
      if (d.difference) out << ", difference " << formatDifference(*d.difference, d.decimals);
      if (d.withinTolerance) out << " (within tolerance)";
      out << "\n";
    }
  }
  for (const std::string& warning : file.warnings)
    out << "  warning: " << files::displayText(warning) << "\n";
}

void writeTextReport(const RunComparison& comparison, std::ostream& out) {
  out << "OLD " << files::displayText(comparison.oldPath) << "\nNEW "
      << files::displayText(comparison.newPath) << "\n";
  // Which programs made the runs, when that differs: the likeliest cause of a difference.
  const std::string oldMade = programVersionText(comparison.oldVersions, "vantrix");
  const std::string newMade = programVersionText(comparison.newVersions, "vantrix");
  // One known version is enough for the line to appear, with the other side shown as "of unknown
  // version". When neither is known the two texts are equal and nothing is printed.
  if ((comparison.oldVersions.count("vantrix") > 0 || comparison.newVersions.count("vantrix") > 0) &&
      oldMade != newMade) {
    out << "made by: OLD " << files::displayText(oldMade) << ", NEW " << files::displayText(newMade) << "\n";
  }
  out << "\n";
  for (const FileComparison& file : comparison.files) writeFileReport(file, out);
  out << "\nresult: " << verdictName(comparison.overall()) << "\n";
}

}  // namespace vantrix::compare
