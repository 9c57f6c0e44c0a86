/*
 * Renders a finished comparison as HTML: a table with one row per file, the text findings of the
 * files that have something to tell, then plots of the differences over time. The part that adds
 * these to a page is separate from the part that makes a page of its own, so a host page can take
 * the same content. Nothing is compared again here; counts, verdicts and series come from the
 * RunComparison as they are.
 */
#include "compare/HtmlReport.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "compare/TextReport.h"

namespace vantrix::compare {
namespace {

using page::escapeHtml;

std::string filesTable(const RunComparison& comparison) {
  std::string html =
      "<table class=\"summary\" id=\"comparison\">\n<tr><th>file</th><th>result</th><th>lines OLD</th>"
      "<th>lines NEW</th><th>differing</th><th>within tolerance</th><th>only in OLD</th><th>only in NEW</th></tr>\n";
  for (const FileComparison& file : comparison.files) {
    auto cell = [](const std::string& text) { return "<td class=\"value\">" + escapeHtml(text) + "</td>"; };
    // Line counts exist only for files read line by line; the others get an empty cell, since a 0
    // would claim that lines had been counted.
    auto count = [&](std::size_t n) { return cell(file.comparedLines ? std::to_string(n) : ""); };
    html += "<tr><td>" + escapeHtml(file.name) + "</td><td class=\"verdict\">" + verdictName(file.verdict) +
            "</td>" + count(file.oldLines) + count(file.newLines) + count(file.differingLines) +
            count(file.withinToleranceLines) + count(file.onlyInOld) + count(file.onlyInNew) + "</tr>\n";
  }
  return html + "</table>\n";
}

// A short tag for panel ids: "coo", "vel", "test" or "console".
std::string fileTag(const std::string& name) {
  // "vantrix.vel" gives "vel" but "test.vel" gives "test", so the two velocity files get different
  // ids. The npos test matters for a name without a dot, where dot + 1 would wrap to 0 and make
  // the whole name the extension.
  std::size_t dot = name.find('.');
  std::string stem = name.substr(0, dot), ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  return stem == "vantrix" ? ext : stem;
}

// `column` indexes both file.columns and file.series.columns, so the caller must have checked that
// the two have the same size.
page::SeriesPanel differencePanel(const FileComparison& file, std::size_t column) {
  const ColumnDifferences& c = file.columns[column];
  page::SeriesPanel panel;
  panel.id = fileTag(file.name) + "-" + c.name;
  panel.title = file.name + ": " + c.label + (c.unit.empty() ? "" : " (" + c.unit + ")") + ", NEW minus OLD";
  // In the column's unit. The differences of printed values are whole steps of the field's last
  // digit: rounded to it, so that the plot shows 0.3 rather than 0.30000000000000004.
  double perStep = std::pow(10.0, c.decimals);
  panel.yLabel = c.unit.empty() ? "difference" : c.unit;
  // The note uses the counts of the whole comparison, whereas the series is thinned for plotting:
  // it can name more lines than the panel has points.
  std::ostringstream note;
  note << c.differing << (c.differing == 1 ? " line differs" : " lines differ");
  if (c.tolerance) note << ", " << c.withinTolerance << " within the tolerance " << *c.tolerance;
  if (c.notComparable)
    note << ", " << c.notComparable << " with \"*\", NaN or Inf against a number (not drawn)";
  if (c.largest) note << "; largest difference " << formatDifference(*c.largest, c.decimals);
  panel.note = note.str();
  page::PlotSeries series{c.label + " difference", c.unit, {}, false};
  const std::vector<double>& values = file.series.columns[column];
  for (std::size_t i = 0; i < file.series.x.size(); ++i) {
    // The time axis is shared by all columns of the file, and NaN marks a time without a numeric
    // difference in this one. Skipping it before both pushes keeps the panel's x and values the
    // same length.
    if (std::isnan(values[i])) continue;
    panel.x.push_back(file.series.x[i]);
    // With one decimal perStep is 10: 0.30000000000000004 becomes 3 after rounding, and 3 / 10
    // gives 0.3. Multiplying by 0.1 instead would bring the stray digits back.
    series.values.push_back(std::round(values[i] * perStep) / perStep);
  }
  panel.series.push_back(std::move(series));
  return panel;
}

}  // namespace

void addComparison(page::ReportPage& page, const RunComparison& comparison) {
  std::string html = "<h2>Comparison with " + escapeHtml(comparison.oldPath) +
                     "</h2>\n<div class=\"scroll\">" + filesTable(comparison) + "</div>\n";
  for (const FileComparison& file : comparison.files) {
    // Files within tolerance and files that were not compared still get their findings printed.
    if (file.verdict == Verdict::Identical || file.verdict == Verdict::AbsentInBoth) continue;
    std::ostringstream text;
    writeFileReport(file, text);
    html += "<pre class=\"console\" id=\"findings-" + escapeHtml(fileTag(file.name)) + "\">" +
            escapeHtml(text.str()) + "</pre>\n";
  }
  page.addSection(html);
  for (const FileComparison& file : comparison.files) {
    // Guards the indexing in differencePanel: without one series column per field, the file gets
    // no panels.
    if (file.series.columns.size() != file.columns.size()) continue;
    for (std::size_t c = 0; c < file.columns.size(); ++c) {
      // A column whose only findings are "*" or NaN against numbers has no largest difference,
      // hence nothing to draw.
      if (file.columns[c].largest) page.addPanel(differencePanel(file, c));  // numbers that differ
    }
  }
}

std::string comparisonPage(const RunComparison& comparison) {
  page::ReportPage page(std::string("VANTRIX comparison: ") + verdictName(comparison.overall()));
  page.addFact("OLD: " + escapeHtml(comparison.oldPath));
  page.addFact("NEW: " + escapeHtml(comparison.newPath));
  page.addFact(std::string("Result: <b>") + verdictName(comparison.overall()) + "</b>");
  addComparison(page, comparison);
  // Starting from an inverted range lets the first series set both ends, and leaves from above to
  // when no file has one, so no span is set. Series over 1.5 to 3 and 2 to 6 give 1.5 to 6. Taking
  // front and back relies on x being in ascending order.
  double from = INFINITY, to = -INFINITY;
  for (const FileComparison& file : comparison.files) {
    if (file.series.x.empty()) continue;
    from = std::min(from, file.series.x.front());
    to = std::max(to, file.series.x.back());
  }
  if (from < to) page.setTimeSpan(from, to);  // every panel opens on all the differences
  return page.render();
}

}  // namespace vantrix::compare
