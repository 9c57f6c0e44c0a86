/*
 * Builds the JSON form of a comparison from the inside out: lines and field pairs go into columns
 * and files, and these into one document that is returned to the caller, not printed. The ordered
 * JSON type keeps keys in the order they are inserted, so the order of the statements is the order
 * of the output. Some absent values are written as null and others leave their key out, a
 * difference that readers of the output depend on.
 */
#include "compare/JsonReport.h"

#include "files/DisplayText.h"

#include <cstdlib>

namespace vantrix::compare {
namespace {

using json = nlohmann::ordered_json;

// Null stands for a file that had already ended at this point, which keeps it apart from an empty
// line, whose text is "" but whose number is not 0.
json lineJson(const ShownLine& line) {
  if (line.number == 0) return nullptr;
  return {{"line", line.number},
          {"text", files::displayText(line.text)},
          {"line_end", line.crlf ? "CR LF" : "LF"}};
}

// Both fields stay strings as printed, so "*" and trailing zeros survive.
json pairJson(const FieldPair& pair) {
  return {
      {"old_line", pair.oldLine}, {"new_line", pair.newLine}, {"old", pair.oldText}, {"new", pair.newText}};
}

// The difference as the field's digits give it, as a JSON number.
json differenceJson(double difference, int decimals) {
  // Goes through the printed form to drop binary noise: 0.30000000000000004 with one decimal is
  // formatted as "0.3" and read back as the number 0.3.
  return std::strtod(formatDifference(difference, decimals).c_str(), nullptr);
}

// The tolerance and largest_difference keys are present in every column, null when there is no
// value; largest_at and first_not_comparable appear only when there is a place to name.
json columnJson(const ColumnDifferences& c) {
  json column = {{"name", c.name},
                 {"unit", c.unit},
                 {"label", c.label},
                 {"differing", c.differing},
                 {"within_tolerance", c.withinTolerance},
                 {"not_comparable", c.notComparable},
                 {"tolerance", c.tolerance ? json(*c.tolerance) : json(nullptr)}};
  if (c.largest) {
    column["largest_difference"] = differenceJson(*c.largest, c.decimals);
    column["largest_at"] = pairJson(c.largestAt);
  } else {
    column["largest_difference"] = nullptr;
  }
  if (c.notComparable > 0) column["first_not_comparable"] = pairJson(c.firstNotComparable);
  return column;
}

json fileJson(const FileComparison& file) {
  json out = {{"name", file.name},
              {"verdict", verdictName(file.verdict)},
              {"old_path", files::displayText(file.oldPath)},
              {"new_path", files::displayText(file.newPath)},
              {"in_old", file.inOld},
              {"in_new", file.inNew},
              {"old_bytes", file.oldBytes},
              {"new_bytes", file.newBytes}};
  // A file not read line by line ends here with the keys above only, so a reader must not expect
  // line counts or columns for every file.
  if (!file.comparedLines) return out;
  out["old_lines"] = file.oldLines;
  out["new_lines"] = file.newLines;
  out["differing_lines"] = file.differingLines;
  out["within_tolerance_lines"] = file.withinToleranceLines;
  out["only_in_old"] = file.onlyInOld;
  out["only_in_new"] = file.onlyInNew;
  out["line_end_differences"] = file.lineEndDifferences;
  if (file.firstLineEndDifference) out["first_line_end_difference"] = pairJson(*file.firstLineEndDifference);
  if (file.first) {
    // Either side can be null here, when one file ended before the other.
    out["first_difference"] = {{"old", lineJson(file.first->oldLine)},
                               {"new", lineJson(file.first->newLine)},
                               {"column", file.first->column}};
  } else {
    out["first_difference"] = nullptr;
  }
  // Created as an array explicitly: a default JSON value is null, and a file without such
  // stretches would show null instead of []. The list may have been capped at kMaxRanges, so it is
  // complete only when only_in_one_left_out is 0.
  json ranges = json::array();
  for (const OnlyInOne& r : file.onlyRanges) {
    ranges.push_back({{"in", r.side == Side::Old ? "old" : "new"},
                      {"first_line", r.firstLine},
                      {"last_line", r.lastLine},
                      {"first_time", r.firstTime},
                      {"last_time", r.lastTime}});
  }
  out["only_in_one"] = ranges;
  out["only_in_one_left_out"] = file.onlyRangesLeftOut;
  json columns = json::array();
  for (const ColumnDifferences& c : file.columns) {
    // Columns within tolerance are listed too, but those without findings are dropped. Positions
    // therefore do not match the file's layout, and columns have to be looked up by name.
    if (c.any()) columns.push_back(columnJson(c));
  }
  out["columns"] = columns;
  {
    json summary = json::array();
    for (const SummaryDifference& d : file.summary) {
      summary.push_back(
          {{"name", d.name},
           {"unit", d.unit},
           {"label", d.label},
           {"old", d.oldText},
           {"new", d.newText},
           {"difference", d.difference ? differenceJson(*d.difference, d.decimals) : json(nullptr)},
           {"within_tolerance", d.withinTolerance}});
    }
    out["summary"] = summary;
  }
  out["warnings"] = file.warnings;
  return out;
}

// Starting from an empty object makes a run without known versions show {} rather than null. The
// map hands over the programs sorted by name.
json versionsJson(const std::map<std::string, std::string>& versions) {
  json out = json::object();
  for (const auto& [program, version] : versions) out[program] = files::displayText(version);
  return out;
}

}  // namespace

// The verdict and exit_status both come from overall(), so they cannot disagree: the status is 1
// for "differs" and 0 otherwise, including differences within tolerance.
json comparisonJson(const RunComparison& comparison) {
  json files = json::array();
  for (const FileComparison& file : comparison.files) files.push_back(fileJson(file));
  return {{"old", files::displayText(comparison.oldPath)},
          {"new", files::displayText(comparison.newPath)},
          {"old_versions", versionsJson(comparison.oldVersions)},
          {"new_versions", versionsJson(comparison.newVersions)},
          {"verdict", verdictName(comparison.overall())},
          {"exit_status", comparison.exitStatus()},
          {"files", files}};
}

}  // namespace vantrix::compare
