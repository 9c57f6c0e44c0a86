/*
 * Builds the HTML page of one run from facts and plots that were collected beforehand.
 * composeRunPage drives everything: it has the helpers turn ReportFacts into HTML strings or an
 * event panel and hands these to the ReportPage in order. The console is optional throughout, so
 * each helper that depends on it has wording for a run without one. Dropouts come from the
 * coordinates lines instead and are shown with or without a console. Events reach the reader
 * twice, as rows of the folded list and as marks in the event panel, both made from the same
 * facts.
 */
#include "report/RunPage.h"

#include <cmath>
#include <cstdio>

#include "compare/RunVersions.h"
#include "files/DisplayText.h"

#include "report/TimeStamps.h"
#include "runfiles/ClockTime.h"

namespace vantrix::report {
namespace {

using page::escapeHtml;
using page::EventPanel;
using page::htmlTable;
using page::ReportPage;
using runfiles::clockTime;
using runfiles::ConsoleEvent;
using runfiles::ConsoleLog;
using runfiles::EventKind;

// Plain text, escaped where addHeader inserts it. By this scale 25.5 in the files is 01:30:00 on
// the second day.
constexpr const char* kTimeScale =
    "Times are GPS time of day as hh:mm:ss (\"d+1\" before it on the day after the first); the "
    "files count hours of GPS time of day, plus 24 per day since the run's first day.";

std::string summaryValue(const runfiles::SummaryField& field) {
  std::string_view raw = field.raw;
  std::size_t first = raw.find_first_not_of(' ');
  // A blank field has to leave here: substr() throws when its start is npos. Otherwise only spaces
  // at the ends go: for "  12.5 " first is 2, the last kept position is 5, and 5 - 2 + 1 = 4
  // characters remain.
  if (first == std::string_view::npos) return "";
  return std::string(raw.substr(first, raw.find_last_not_of(' ') - first + 1));
}

// "09:41:57.0 (9.699162 h)": the clock time people read, and the hours of the files.
std::string timeText(double hours) {
  // Events that came before any time carry NaN and appear as "?" in the event list.
  if (!std::isfinite(hours)) return "?";
  char text[64];
  std::snprintf(text, sizeof text, "%s (%.6f h)", clockTime(hours, 1).c_str(), hours);
  return text;
}

// Adds the facts at the head of the page in reading order. addFact is given markup, so text from
// the run is escaped before it is joined to the tags.
void addHeader(ReportPage& page, const ReportFacts& facts, const std::string& runDir) {
  if (!facts.runWarnings.empty()) {
    std::string list = "<b>This run is no usable result:</b><ul class=\"run-warnings\" id=\"run-warnings\">";
    for (const std::string& warning : facts.runWarnings) list += "<li>" + escapeHtml(warning) + "</li>";
    page.addFact(list + "</ul>");
  }
  const ConsoleLog* console = facts.console ? &*facts.console : nullptr;
  // A missing console, a console without a recording name and an empty name all end as "unknown"
  // below.
  std::string recording = console && console->recordingName ? *console->recordingName : "";
  page.addFact("Recording: <b id=\"recording\">" +
               escapeHtml(recording.empty() ? "unknown" : files::displayText(recording)) +
               "</b>; run directory " + escapeHtml(files::displayText(runDir)));
  if (console && console->firstDay) {
    page.addFact("First day: <b id=\"first-day\">" + isoDate(*console->firstDay) + "</b>");
  } else {
    page.addFact("<span class=\"unknown\" id=\"first-day\">Date unknown</span> (" +
                 std::string(console ? "no date line in the console" : "no console file") + ")");
  }
  std::string window = "whole run";
  // One limit is enough to name a window; the open side then reads "start" or "end". With only
  // fromH = 9.5 the text begins at 9.500000 h and runs "to end".
  if (facts.fromH || facts.toH) {
    window = "from " + (facts.fromH ? timeText(*facts.fromH) : std::string("start")) + " to " +
             (facts.toH ? timeText(*facts.toH) : std::string("end"));
  }
  page.addFact(escapeHtml(kTimeScale) + " Shown: " + escapeHtml(window) + ".");
  const bool fromJob = facts.versions.count("vantrix") > 0;
  page.addFact("Made by <span id=\"made-by\">" +
               escapeHtml(files::displayText(compare::programVersionText(facts.versions, "vantrix"))) +
               "</span>" + (fromJob ? "" : " (no job.json in the run directory)") + ", reported by " +
               escapeHtml(files::displayText(compare::programVersionText(facts.versions, "vantrix-report"))));
  // The run's warnings first: what a reader must know before trusting a plot.
  if (!facts.warnings.empty()) {
    std::string html = "<ul class=\"warnings\" id=\"warnings\">\n";
    for (const std::string& warning : facts.warnings) html += "<li>" + escapeHtml(warning) + "</li>\n";
    page.addFact(html + "</ul>");
  }
}

// One row of the event list: a kind, a time, a text.
struct EventRow {
  std::string kind;
  // Hours on the run's time scale; NaN when the event has no time.
  double timeH;
  std::string text;
};

// The console's events and the dropouts in time order (events without a time first, as the
// console has them). Rejected headers at one instant are one row with their count.
std::vector<EventRow> eventRows(const ReportFacts& facts) {
  std::vector<EventRow> rows;
  // Length of the current series of rejected headers at one instant. While it is above 0, the last
  // row is a rejected header's, so that row can be recounted in place; a GPS time gap sets it back
  // to 0.
  std::size_t rejectedRun = 0;
  for (const ConsoleEvent* event : facts.events) {
    if (event->kind == EventKind::GpsTimeGap) {
      char text[96];
      std::snprintf(text, sizeof text, "%g s without a time mark", event->gapSeconds);
      rows.push_back({"GPS time gap", event->timeH, text});
      rejectedRun = 0;
      continue;
    }
    // NaN never equals itself, so two headers without a time need the explicit test to count as
    // the same instant.
    bool same =
        rejectedRun > 0 && !rows.empty() &&
        (rows.back().timeH == event->timeH || (std::isnan(rows.back().timeH) && std::isnan(event->timeH)));
    if (same) {
      ++rejectedRun;
      // Only the kind changes. The row keeps the time and text of its first header, so three
      // headers at one instant become "3 rejected headers" with the first one's text.
      rows.back().kind = std::to_string(rejectedRun) + " rejected headers";
      continue;
    }
    rejectedRun = 1;
    rows.push_back({"rejected header", event->timeH, files::displayText(event->text)});
  }
  for (const ReportFacts::Dropout& d : facts.dropouts) {
    char text[96];
    std::snprintf(text, sizeof text, "no navigation line for %.1f s (from %s)", (d.toH - d.fromH) * 3600,
                  clockTime(d.fromH, 1).c_str());
    // Filed under the time the lines resume, while the text names where they stopped. From 9.50 h
    // to 9.51 h it reads 36.0 s and sorts at 9.51.
    rows.push_back({"dropout", d.toH, text});
  }
  // The NaN test is what makes this a valid ordering: with a plain < a NaN would count as equal to
  // every time, which breaks the sort's precondition. Stability keeps untimed events in console
  // order and puts an event before a dropout of the same time.
  std::stable_sort(rows.begin(), rows.end(), [](const EventRow& a, const EventRow& b) {
    return (std::isnan(a.timeH) && !std::isnan(b.timeH)) || a.timeH < b.timeH;
  });
  return rows;
}

// The events as a folded table; a long list is cut after its first rows (summary.json has them
// all).
std::string eventTable(const ReportFacts& facts) {
  // Without a console, dropouts alone are still worth a table; only when there are none either are
  // the events called unknown.
  if (!facts.console && facts.dropouts.empty()) {
    return "<p class=\"unknown\">Events unknown: no console file.</p>\n";
  }
  std::vector<EventRow> events = eventRows(facts);
  if (events.empty()) return "<p>No GPS time gap, no dropout and no rejected record header.</p>\n";
  constexpr std::size_t kShown = 200;
  std::vector<std::vector<std::string>> rows;
  for (const EventRow& event : events) {
    if (rows.size() == kShown) break;
    rows.push_back({event.kind, timeText(event.timeH), event.text});
  }
  // The number counts rows after grouping, including those that are cut. With 250 rows the title
  // says 250, the table holds 200 and the note below says 50 more.
  std::string html = "<details id=\"event-list\"><summary>Events (" + std::to_string(events.size()) +
                     ")</summary>\n<div class=\"scroll\">" + htmlTable("events", rows) + "</div>";
  if (events.size() > kShown) {
    html += "<p class=\"note\">" + std::to_string(events.size() - kShown) + " more in summary.json.</p>\n";
  }
  return html + "</details>\n";
}

// The summary's values; a value that is not a number in a run without samples says so.
std::string summaryAside(const ReportFacts& facts) {
  const ConsoleLog* console = facts.console ? &*facts.console : nullptr;
  std::string html = "<section id=\"summary-section\"><h2>Run summary</h2>\n";
  if (console && console->summary) {
    // Stays true only if no file has a line within the window.
    bool noSamples = true;
    for (const FileCount& file : facts.files) noSamples = noSamples && file.linesInWindow == 0;
    std::vector<std::vector<std::string>> rows;
    for (const runfiles::SummaryField& field : console->summary->fields) {
      std::string value = summaryValue(field);
      // A field that did parse as a number keeps its printed text even without samples. In a run
      // with samples, an unparsed field shows whatever the console printed.
      if (noSamples && field.state != runfiles::FieldState::Number) value = "no samples";
      rows.push_back({field.label, value, field.unit});
    }
    html += htmlTable("summary", rows);
  } else {
    html += std::string("<p class=\"unknown\" id=\"summary-unknown\">Run summary unknown: ") +
            (console ? "the console holds no complete summary (a run that did not end?)"
                     : "no console file, so the date, summary and events are unknown") +
            ".</p>\n";
  }
  std::vector<std::vector<std::string>> files;
  for (const FileCount& file : facts.files) {
    // Absence is tested first, since an absent file also has no lines. The unit is given only
    // beside a count, so "absent" and "no samples" stand alone.
    files.push_back({file.file,
                     !file.present             ? "absent"
                     : file.linesInWindow == 0 ? "no samples"
                                               : std::to_string(file.linesInWindow),
                     file.present && file.linesInWindow > 0 ? "lines" : ""});
  }
  html += "<h2>Files</h2>\n" + htmlTable("files", files);
  return html + "</section>\n";
}

// The event part is there for every run; the printed summary is added only when the console holds
// a complete one. Its lines go into a pre element, which keeps the console's column layout.
std::string footer(const ReportFacts& facts) {
  std::string html = "<footer id=\"lists\">\n" + eventTable(facts);
  const ConsoleLog* console = facts.console ? &*facts.console : nullptr;
  if (console && console->summary) {
    html +=
        "<details id=\"console-summary\"><summary>The run summary as the console printed it</summary>"
        "<pre class=\"console\">";
    for (const std::string& line : console->summary->lines) html += escapeHtml(line) + "\n";
    html += "</pre></details>\n";
  }
  return html + "</footer>\n";
}

// Each mark pairs a time with an index into `lanes`: 0 for a GPS time gap, 1 for a dropout, 2 for
// a rejected header. Reordering the lanes means changing these indexes too.
EventPanel eventPanel(const ReportFacts& facts, double fromH, double toH) {
  EventPanel panel;
  panel.lanes = {"GPS time gap", "dropout", "rejected header"};
  panel.fromH = fromH;
  panel.toH = toH;
  std::size_t gaps = 0, rejected = 0, unplaced = 0;
  for (const ConsoleEvent* event : facts.events) {
    bool gap = event->kind == EventKind::GpsTimeGap;
    (gap ? gaps : rejected)++;
    // An event without a time has no place on the axis, but it is already counted above. Of five
    // rejected headers with two untimed, the note says 5, three marks are made and the note adds
    // that 2 are not drawn.
    if (std::isnan(event->timeH)) {
      ++unplaced;
      continue;
    }
    panel.marks.push_back({event->timeH, gap ? std::size_t{0} : std::size_t{2}});
  }
  for (const ReportFacts::Dropout& d : facts.dropouts) panel.marks.push_back({d.toH, 1});
  // Kept apart because both forms of the note use it, with and without a console.
  std::string dropouts = std::to_string(facts.dropouts.size()) +
                         " dropouts (a step between lines far above " + "the usual one; at the end of each)";
  if (!facts.console) {
    panel.note = "Console events unknown: no console file. " + dropouts + ".";
  } else if (gaps + rejected + facts.dropouts.size() == 0) {
    panel.note = "No GPS time gap, no dropout and no rejected record header.";
  } else {
    panel.note = std::to_string(gaps) + " GPS time gaps (at the end of each gap), " + dropouts + ", " +
                 std::to_string(rejected) +
                 " rejected record headers (the console gives them no time: each is shown at "
                 "the latest time the console showed before it, several at one instant as one mark "
                 "with their count)";
    if (unplaced > 0) {
      panel.note += "; " + std::to_string(unplaced) + " came before any time and are not drawn";
    }
    panel.note += ".";
  }
  return panel;
}

}  // namespace

// The order of the addPanel calls matters: the lead panels are the first two, so the track goes in
// first and the plots' own panels follow it. The page and the event panel get the same span, which
// keeps the marks in line with the plots.
void composeRunPage(ReportPage& page, const RunPageInputs& in) {
  addHeader(page, in.facts, in.runDir);
  page.addAside(summaryAside(in.facts));
  page.setLeadPanels(2);  // the ground track and the height panel
  page.addPanel(in.plots.track());
  in.plots.addPanelsTo(page, in.velocities, in.verticalTest);
  if (in.quality != nullptr) page.addPanel(*in.quality);
  page.setTimeSpan(in.spanFromH, in.spanToH);
  page.addPanel(eventPanel(in.facts, in.spanFromH, in.spanToH));
  // Where the lines skip over a GPS time gap, the band is the stretch without lines; a gap the
  // lines go on through (the unit navigated on without time marks) is shaded as the console has it.
  const std::vector<TimeBand>& skipped = in.plots.gpsGapsSkipped();
  for (const TimeBand& band : skipped) page.addBand(band.fromH, band.toH, "gps-gap");
  for (const TimeBand& band : in.gpsGaps) {
    // A console gap counts as drawn when it overlaps a skipped stretch, which may also begin up to
    // one second after the gap's end. For a gap ending at 10.0000 h, a stretch from 10.0002 h
    // (0.72 s later) matches and one from 10.0003 h (1.08 s) does not. Without this test one gap
    // could be shaded twice.
    bool drawn = false;
    for (const TimeBand& s : skipped)
      drawn = drawn || (s.fromH <= band.toH + 1.0 / 3600 && s.toH >= band.fromH);
    if (!drawn) page.addBand(band.fromH, band.toH, "gps-gap");
  }
  // The band covers the whole stretch without lines, whereas the event panel marks only its end.
  for (const ReportFacts::Dropout& d : in.facts.dropouts) page.addBand(d.fromH, d.toH, "dropout");
  page.addFooter(footer(in.facts));
}

}  // namespace vantrix::report
