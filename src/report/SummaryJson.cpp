/*
 * Turns ReportFacts into one JSON object for scripts, with keys in the order they are assigned
 * here. Every top-level key is written for every run; what is unknown becomes null instead of
 * being left out, so a reader can tell "not known" from zero or an empty list. summaryJson does
 * the assembly, eventJson shapes a single event, and the number helpers turn missing or non-finite
 * values into null.
 */
#include "report/SummaryJson.h"

#include "files/DisplayText.h"

#include <cmath>
#include <limits>

#include "report/TimeStamps.h"

namespace vantrix::report {

using json = nlohmann::ordered_json;

// JSON has no NaN or infinity, so both become null here.
json jsonNumber(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

namespace {

json optionalNumber(const std::optional<double>& value) { return value ? jsonNumber(*value) : json(nullptr); }

// The kind decides which other keys follow, so a script should read "kind" first. The console line
// and the text are common to both kinds.
json eventJson(const runfiles::ConsoleEvent& event) {
  json out;
  if (event.kind == runfiles::EventKind::GpsTimeGap) {
    out["kind"] = "gps_time_gap";
    out["time_h"] = jsonNumber(event.timeH);
    out["time_of_day_h"] = jsonNumber(event.timeOfDayH);
    out["gap_s"] = jsonNumber(event.gapSeconds);
  } else {
    out["kind"] = "rejected_header";
    out["time_h"] = jsonNumber(event.timeH);
    // The console gives rejected headers no time of their own: time_h is the latest time shown
    // before the header, and null if there was none.
    out["time_is_lower_bound"] = true;
    out["irec"] = event.irec;
    out["sync1"] = event.sync1;
    out["sync2"] = event.sync2;
  }
  out["console_line"] = event.consoleLine;
  out["text"] = files::displayText(event.text);
  return out;
}

}  // namespace

json summaryJson(const ReportFacts& facts) {
  json out;
  const runfiles::ConsoleLog* console = facts.console ? &*facts.console : nullptr;
  // A default-constructed json is null, which is how unknown values are written here and below.
  out["recording"] =
      console && console->recordingName ? json(files::displayText(*console->recordingName)) : json();
  out["console"] = console ? json(files::displayText(console->path)) : json();
  out["first_day"] = console && console->firstDay ? json(isoDate(*console->firstDay)) : json();
  out["output_interval_s"] = console && console->outputInterval ? json(*console->outputInterval) : json();
  json versions = json::object();
  // A fixed list, so all three keys exist even if a program is not in the map; other entries of
  // the map are not written.
  for (const char* program : {"vantrix", "vantrix-job", "vantrix-report"}) {
    const auto found = facts.versions.find(program);
    versions[program] = found == facts.versions.end() ? json() : json(files::displayText(found->second));
  }
  out["versions"] = versions;
  out["time_scale"] = "sample time: hours of GPS time of day, plus 24 per day since the first day";

  if (console && console->summary) {
    json summary;
    summary["lines"] = console->summary->lines;
    // Three objects share the field names as keys. A field that is no number is null in "fields"
    // while "field_texts" still has its printed text; "units" lists only fields that have a unit.
    json fields = json::object(), texts = json::object(), units = json::object();
    for (const runfiles::SummaryField& field : console->summary->fields) {
      bool number = field.state == runfiles::FieldState::Number;
      fields[field.name] = number ? json(field.value) : json(nullptr);
      texts[field.name] = files::displayText(field.raw);
      if (!field.unit.empty()) units[field.name] = field.unit;
    }
    summary["fields"] = fields;
    summary["field_texts"] = texts;
    summary["units"] = units;
    out["summary"] = summary;
  } else {
    out["summary"] = nullptr;
  }

  out["window"] = {{"from_h", optionalNumber(facts.fromH)}, {"to_h", optionalNumber(facts.toH)}};
  json files = json::object();
  // NaN stands for "no time yet". Comparisons with NaN are false, so the negated tests below
  // accept the first finite time. With first times 9.5 and 9.25, 9.5 replaces NaN and 9.25 then
  // replaces 9.5. If no file has a finite time, both ends become null.
  double first = std::numeric_limits<double>::quiet_NaN(), last = std::numeric_limits<double>::quiet_NaN();
  for (const FileCount& file : facts.files) {
    if (!file.present) {
      // Null means the file is absent; a present file without lines in the window still gets an
      // object with its counts.
      files[file.file] = nullptr;
      continue;
    }
    files[file.file] = {{"lines", file.lines},
                        {"lines_in_window", file.linesInWindow},
                        {"first_time_h", jsonNumber(file.firstTimeH)},
                        {"last_time_h", jsonNumber(file.lastTimeH)},
                        {"cut_last_line", file.cutLastLine}};
    if (std::isfinite(file.firstTimeH) && !(file.firstTimeH >= first)) first = file.firstTimeH;
    if (std::isfinite(file.lastTimeH) && !(file.lastTimeH <= last)) last = file.lastTimeH;
  }
  out["files"] = files;
  out["time_span_h"] = {{"first", jsonNumber(first)}, {"last", jsonNumber(last)}};
  out["csv_rows"] = facts.csvRows;
  out["navigation_quality"] = {{"available", facts.quality},
                               {"recording", files::displayText(facts.qualityRecording)},
                               {"why_not", facts.quality ? json(nullptr) : json(facts.qualityWhy)},
                               {"navigation_samples", facts.qualitySamples},
                               {"lines_with_quality", facts.qualityLines}};
  out["track"] = {{"points", facts.trackPoints}, {"segments", facts.trackSegments}};

  json events = json::array();
  // Counted from the same list as the events array, whose entries are not grouped as they are on
  // the page.
  std::size_t gaps = 0, rejected = 0;
  for (const runfiles::ConsoleEvent* event : facts.events) {
    events.push_back(eventJson(*event));
    (event->kind == runfiles::EventKind::GpsTimeGap ? gaps : rejected)++;
  }
  out["event_counts"] = {{"gps_time_gap", gaps}, {"rejected_header", rejected}};
  // Null without a console, an empty array when the console had no events. The counts above are 0
  // in both cases, so only this key tells them apart.
  out["events"] = console ? events : json();
  // Gaps in the coordinates lines' times that no GPS time gap explains.
  json dropouts = json::array();
  // An array in every run, since dropouts do not depend on the console. From 10.0 h to 10.005 h
  // gives a length_s of 18.
  for (const ReportFacts::Dropout& d : facts.dropouts) {
    dropouts.push_back({{"from_h", jsonNumber(d.fromH)},
                        {"to_h", jsonNumber(d.toH)},
                        {"length_s", jsonNumber((d.toH - d.fromH) * 3600)}});
  }
  out["dropouts"] = dropouts;
  auto shown = [](const std::vector<std::string>& texts) {
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    json list = json::array();
    for (const std::string& text : texts) list.push_back(files::displayText(text));
    return list;
  };
  out["detail_files"] = {
      {"folder", "report-data"}, {"files", facts.detailFiles}, {"bytes", facts.detailBytes}};
  out["warnings"] = shown(facts.warnings);
  out["run_warnings"] = shown(facts.runWarnings);
  return out;
}

}  // namespace vantrix::report
