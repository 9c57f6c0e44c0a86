#include "report/ReportRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>

#include "compare/CompareError.h"
#include "compare/HtmlReport.h"
#include "compare/RunCompare.h"
#include "page/ReportPage.h"
#include "report/CsvWriter.h"
#include "report/PlotCollector.h"
#include "report/ReportError.h"
#include "report/RunMerger.h"
#include "report/StagedFile.h"
#include "report/SummaryJson.h"
#include "report/TaskGroup.h"
#include "report/TimeStamps.h"
#include "report/TrackWriters.h"
#include "runfiles/ConsoleLog.h"
#include "runfiles/RunFileReader.h"

namespace vantrix::report {
namespace {

namespace fs = std::filesystem;
using page::escapeHtml;
using page::EventPanel;
using page::htmlTable;
using page::ReportPage;
using runfiles::ConsoleEvent;
using runfiles::ConsoleLog;
using runfiles::EventKind;
using runfiles::RunFileReader;
using runfiles::RunLine;

constexpr const char* kTimeScale =
    "Times are sample times: hours of GPS time of day, plus 24 per day since the run's first day.";

std::string joinPath(const std::string& dir, const std::string& name) {
  return (fs::path(dir) / name).string();
}

struct Window {
  std::optional<double> from, to;
  bool contains(double t) const {
    if (!from && !to) return true;
    if (std::isnan(t)) return false;
    return (!from || t >= *from) && (!to || t <= *to);
  }
};

// Per file: its reader (when present) and what was seen of it.
struct Input {
  std::unique_ptr<RunFileReader> reader;
  FileCount count;
  void see(const RunLine& line) {
    ++count.linesInWindow;
    double t = line.fields[0].finite();
    if (std::isnan(t)) return;
    if (!(t >= count.firstTimeH)) count.firstTimeH = t;
    if (!(t <= count.lastTimeH)) count.lastTimeH = t;
  }
};

Input openInput(const std::string& runDir, const runfiles::RunFileLayout& layout, bool required) {
  Input input;
  input.count.file = std::string(layout.fileName);
  input.count.firstTimeH = input.count.lastTimeH = std::numeric_limits<double>::quiet_NaN();
  std::string path = joinPath(runDir, input.count.file);
  if (!required && !runfiles::fileExists(path)) return input;
  input.reader = std::make_unique<RunFileReader>(path, layout.layout);
  input.count.present = true;
  return input;
}

std::string trackDescription(const ConsoleLog* console) {
  if (console && console->firstDay) {
    return "Flight path of the run. Times are GPS time (ahead of UTC by the leap seconds): the "
           "run's first day " +
           isoDate(*console->firstDay) +
           " plus the sample time. Altitude is the run's height, absolute. A new segment "
           "starts at each GPS time gap. Points without latitude, longitude or height are left "
           "out; a missing angle is written as 0.";
  }
  return "Flight path of the run. The points carry no time stamps: the run's date is unknown "
         "(no console, or no date line in it). Altitude is the run's height, absolute. A new "
         "segment starts at each GPS time gap.";
}

std::string summaryValue(const runfiles::SummaryField& field) {
  std::string_view raw = field.raw;
  std::size_t first = raw.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(raw.substr(first, raw.find_last_not_of(' ') - first + 1));
}

void addHeader(ReportPage& page, const ReportFacts& facts, const std::string& runDir) {
  const ConsoleLog* console = facts.console ? &*facts.console : nullptr;
  std::string recording = console && console->recordingName ? *console->recordingName : "";
  page.addFact("Recording: <b id=\"recording\">" + escapeHtml(recording.empty() ? "unknown" : recording) +
               "</b>; run directory " + escapeHtml(runDir));
  if (console && console->firstDay) {
    page.addFact("First day: <b id=\"first-day\">" + isoDate(*console->firstDay) + "</b>");
  } else {
    page.addFact("<span class=\"unknown\" id=\"first-day\">Date unknown</span> (" +
                 std::string(console ? "no date line in the console" : "no console file") + ")");
  }
  std::string window = "whole run";
  if (facts.fromH || facts.toH) {
    window = "from " + (facts.fromH ? std::to_string(*facts.fromH) + " h" : std::string("start")) + " to " +
             (facts.toH ? std::to_string(*facts.toH) + " h" : std::string("end"));
  }
  page.addFact(escapeHtml(kTimeScale) + " Shown: " + escapeHtml(window) + ".");
}

// The events as a table; a long list is cut after its first rows (summary.json has them all).
std::string eventTable(const ReportFacts& facts) {
  if (!facts.console) return "<p class=\"unknown\">Events unknown: no console file.</p>\n";
  if (facts.events.empty()) return "<p>No GPS time gap and no rejected record header.</p>\n";
  constexpr std::size_t kShown = 50;
  std::vector<std::vector<std::string>> rows;
  for (const ConsoleEvent* event : facts.events) {
    if (rows.size() == kShown) break;
    char time[32] = "?";
    if (std::isfinite(event->timeH)) std::snprintf(time, sizeof time, "%.6f h", event->timeH);
    rows.push_back(
        {event->kind == EventKind::GpsTimeGap ? "GPS time gap" : "rejected header", time, event->text});
  }
  std::string html = htmlTable("events", rows);
  if (facts.events.size() > kShown) {
    html +=
        "<p class=\"note\">" + std::to_string(facts.events.size() - kShown) + " more in summary.json.</p>\n";
  }
  return html;
}

void addSummarySection(ReportPage& page, const ReportFacts& facts) {
  const ConsoleLog* console = facts.console ? &*facts.console : nullptr;
  std::string html = "<section id=\"summary-section\" class=\"facts\"><div><h2>Run summary</h2>\n";
  if (console && console->summary) {
    std::vector<std::vector<std::string>> rows;
    for (const runfiles::SummaryField& field : console->summary->fields) {
      rows.push_back({field.label, summaryValue(field), field.unit});
    }
    html += htmlTable("summary", rows);
    html += "</div><div><h2>As the console shows it</h2><pre class=\"console\">";
    for (const std::string& line : console->summary->lines) html += escapeHtml(line) + "\n";
    html += "</pre>\n";
  } else {
    html += std::string("<p class=\"unknown\" id=\"summary-unknown\">Run summary unknown: ") +
            (console ? "the console holds no complete summary (a run that did not end?)"
                     : "no console file, so the date, summary and events are unknown") +
            ".</p>\n";
  }
  std::vector<std::vector<std::string>> files;
  for (const FileCount& file : facts.files) {
    files.push_back({file.file, file.present ? std::to_string(file.linesInWindow) : "absent",
                     file.present ? "lines" : ""});
  }
  html += "<h2>Files</h2>\n" + htmlTable("files", files);
  html += "<h2>Events</h2>\n" + eventTable(facts);
  if (!facts.warnings.empty()) {
    html += "<ul class=\"warnings\" id=\"warnings\">\n";
    for (const std::string& warning : facts.warnings) html += "<li>" + escapeHtml(warning) + "</li>\n";
    html += "</ul>\n";
  }
  page.addSection(html + "</div></section>\n");
}

EventPanel eventPanel(const ReportFacts& facts, double fromH, double toH) {
  EventPanel panel;
  panel.lanes = {"GPS time gap", "rejected header"};
  panel.fromH = fromH;
  panel.toH = toH;
  std::size_t gaps = 0, rejected = 0, unplaced = 0;
  for (const ConsoleEvent* event : facts.events) {
    bool gap = event->kind == EventKind::GpsTimeGap;
    (gap ? gaps : rejected)++;
    if (std::isnan(event->timeH)) {
      ++unplaced;
      continue;
    }
    panel.marks.push_back({event->timeH, gap ? std::size_t{0} : std::size_t{1}});
  }
  if (!facts.console) {
    panel.note = "Events unknown: no console file.";
  } else if (gaps + rejected == 0) {
    panel.note = "No GPS time gap and no rejected record header in the console.";
  } else {
    panel.note = std::to_string(gaps) + " GPS time gaps (at the end of each gap), " +
                 std::to_string(rejected) +
                 " rejected record headers (the console gives them no time: each is shown at "
                 "the latest time the console showed before it)";
    if (unplaced > 0) {
      panel.note += "; " + std::to_string(unplaced) + " came before any time and are not drawn";
    }
    panel.note += ".";
  }
  return panel;
}

// KML or GPX from the coordinates lines in the window, a new stretch after each GPS time gap.
void writeTrack(TrackWriter& writer, const std::string& cooPath, const Window& window,
                const std::vector<double>& gapTimes, const std::atomic<bool>& stop) {
  RunFileReader reader(cooPath, runfiles::coordinatesFile().layout, runfiles::FieldCheck::TimeOnly);
  RunLine line;
  std::size_t nextGap = 0;
  while (!stop.load(std::memory_order_relaxed) && reader.next(line)) {
    double t = line.fields[0].finite();
    if (!window.contains(t)) continue;
    bool gapBefore = false;
    while (nextGap < gapTimes.size() && gapTimes[nextGap] <= t) {
      gapBefore = true;
      ++nextGap;
    }
    if (gapBefore) writer.breakSegment();
    writer.add(line);
  }
  writer.finish();
}

// The CSV from the three files paired by output step, each part kept when its time is in the
// window.
// Returns the count of lines that found no coordinates line.
std::size_t writeCsv(CsvWriter& csv, const std::string& runDir, bool withVel, bool withTest,
                     const Window& window, const std::atomic<bool>& stop) {
  auto open = [&](const runfiles::RunFileLayout& layout, bool present) {
    return present ? std::make_unique<RunFileReader>(joinPath(runDir, std::string(layout.fileName)),
                                                     layout.layout, runfiles::FieldCheck::LineOnly)
                   : nullptr;
  };
  auto coo = open(runfiles::coordinatesFile(), true);
  auto vel = open(runfiles::velocitiesFile(), withVel);
  auto test = open(runfiles::verticalTestFile(), withTest);
  RunMerger merger(coo.get(), vel.get(), test.get());
  MergedRow row;
  while (!stop.load(std::memory_order_relaxed) && merger.next(row)) {
    if (row.coo && !window.contains(row.coo->fields[0].finite())) row.coo = nullptr;
    if (row.vel && !window.contains(row.vel->fields[0].finite())) row.vel = nullptr;
    if (row.test && !window.contains(row.test->fields[0].finite())) row.test = nullptr;
    if (row.coo || row.vel || row.test) csv.add(row);
  }
  return merger.unpairedLines();
}

// The archived run against this one, as vantrix-compare OLD RUN_DIR finds it; trouble there
// (a missing folder, a malformed line) is trouble for the report.
void addComparisonWith(ReportPage& page, const std::string& oldRun, const std::string& runDir) {
  try {
    compare::addComparison(page, compare::compareRuns(oldRun, runDir, compare::Tolerances{}));
  } catch (const compare::CompareError& error) {
    throw ReportError(std::string("--compare: ") + error.what());
  }
}

}  // namespace

void runReport(const ReportOptions& options, std::ostream& warnings) {
  std::error_code error;
  if (!fs::is_directory(options.runDir, error)) {
    throw ReportError("run directory " + options.runDir +
                      (fs::exists(options.runDir, error) ? ": not a directory" : ": no such directory"));
  }

  ReportFacts facts;
  facts.fromH = options.fromH;
  facts.toH = options.toH;
  Window window{options.fromH, options.toH};

  std::string consolePath = options.console.value_or(joinPath(options.runDir, "console.txt"));
  if (options.console || runfiles::fileExists(consolePath)) {
    facts.console = runfiles::readConsoleLog(consolePath);
  } else {
    facts.warnings.push_back("no console file (" + consolePath +
                             "): date, run summary and events are unknown");
  }
  const ConsoleLog* console = facts.console ? &*facts.console : nullptr;

  Input coo = openInput(options.runDir, runfiles::coordinatesFile(), true);
  Input vel = openInput(options.runDir, runfiles::velocitiesFile(), false);
  Input test = openInput(options.runDir, runfiles::verticalTestFile(), false);

  // The output directory is made only once the run's files could be opened.
  std::string outDir = options.outDir.value_or(options.runDir);
  fs::create_directories(outDir, error);
  if (!fs::is_directory(outDir, error)) {
    throw ReportError("output directory " + outDir + ": cannot be created");
  }

  // GPS time gaps split the tracks; in time order.
  std::vector<double> gapTimes;
  if (console) {
    for (const ConsoleEvent& event : console->events) {
      if (event.kind == EventKind::GpsTimeGap && !std::isnan(event.timeH)) {
        gapTimes.push_back(event.timeH);
      }
      if (window.contains(event.timeH) || (!options.fromH && !options.toH)) {
        facts.events.push_back(&event);
      }
    }
    std::sort(gapTimes.begin(), gapTimes.end());
  }

  std::string title = options.title.value_or(
      "VANTRIX run" + (console && console->recordingName && !console->recordingName->empty()
                           ? " of " + *console->recordingName
                           : std::string()));
  StagedFile htmlFile(joinPath(outDir, "report.html"));
  StagedFile kmlFile(joinPath(outDir, "track.kml"));
  StagedFile gpxFile(joinPath(outDir, "track.gpx"));
  StagedFile csvFile(joinPath(outDir, "vantrix.csv"));
  StagedFile jsonFile(joinPath(outDir, "summary.json"));

  std::optional<runfiles::CivilDate> firstDay;
  if (console) firstDay = console->firstDay;
  std::string description = trackDescription(console);
  KmlWriter kml(kmlFile, title, description, firstDay);
  GpxWriter gpx(gpxFile, title, description, firstDay);
  CsvWriter csv(csvFile, vel.reader != nullptr, test.reader != nullptr);
  PlotCollector plots;

  // The large files are written by jobs of their own, each reading the run again with only the
  // quick split, while other jobs check every line (their error wins, see below). Everything the
  // jobs use is declared before the group, so that it outlives them when an error unwinds.
  bool withVel = vel.reader != nullptr, withTest = test.reader != nullptr;
  std::size_t unpaired = 0;
  const std::string cooPath = joinPath(options.runDir, "vantrix.coo");
  TaskGroup jobs;
  for (TrackWriter* writer : std::initializer_list<TrackWriter*>{&kml, &gpx}) {
    jobs.run([writer, &cooPath, &window, &gapTimes, &jobs] {
      writeTrack(*writer, cooPath, window, gapTimes, jobs.stopFlag());
    });
  }
  jobs.run([&] { unpaired = writeCsv(csv, options.runDir, withVel, withTest, window, jobs.stopFlag()); });

  // Each file is checked in full (and its panels gathered) by a job of its own. These jobs run
  // to the end of their file whatever the others do, and their group is joined first, so that a
  // malformed line is reported with the full check's words.
  auto check = [&window](Input& input, auto add) {
    RunLine line;
    while (input.reader->next(line)) {
      ++input.count.lines;
      if (!window.contains(line.fields[0].finite())) continue;
      input.see(line);
      add(line);
    }
  };
  TaskGroup checks;
  checks.run([&] { check(coo, [&](const RunLine& l) { plots.addCoordinates(l); }); });
  if (withVel) checks.run([&] { check(vel, [&](const RunLine& l) { plots.addVelocities(l); }); });
  if (withTest) checks.run([&] { check(test, [&](const RunLine& l) { plots.addVerticalTest(l); }); });
  checks.join();
  jobs.join();

  for (Input* input : {&coo, &vel, &test}) {
    if (input->reader && !input->reader->warning().empty()) {
      input->count.cutLastLine = true;
      facts.warnings.push_back(input->reader->warning());
    }
    facts.files.push_back(input->count);
  }
  if (unpaired > 0) {
    facts.warnings.push_back(std::to_string(unpaired) +
                             " velocity or test lines match no line of vantrix.coo "
                             "(files cut, or from different runs?)");
  }
  for (const Input* input : {&vel, &test}) {
    std::size_t a = coo.count.lines, b = input->count.lines;
    if (input->reader && (a > b + 1 || b > a + 1)) {
      facts.warnings.push_back(input->count.file + " has " + std::to_string(b) + " lines, vantrix.coo " +
                               std::to_string(a) + ": files of different runs?");
    }
  }
  facts.csvRows = csv.rows();
  facts.trackPoints = kml.points();
  facts.trackSegments = kml.segments();
  if (!firstDay) facts.warnings.push_back("date unknown: track.kml and track.gpx carry no time stamps");

  ReportPage page(title);
  addHeader(page, facts, options.runDir);
  addSummarySection(page, facts);
  page.addPanel(plots.track());
  plots.addPanelsTo(page, vel.reader != nullptr, test.reader != nullptr);
  // Panels open on the span of the coordinates (the velocity files' first averaged time may lie
  // far before it); double-click in a panel shows all its data.
  const FileCount& spanFile = coo.count.linesInWindow > 0   ? coo.count
                              : vel.count.linesInWindow > 0 ? vel.count
                                                            : test.count;
  double spanFrom = spanFile.firstTimeH, spanTo = spanFile.lastTimeH;
  page.setTimeSpan(spanFrom, spanTo);
  page.addPanel(eventPanel(facts, spanFrom, spanTo));
  if (options.compareWith) addComparisonWith(page, *options.compareWith, options.runDir);
  htmlFile.write(page.render());
  jsonFile.write(summaryJson(facts).dump(2));
  jsonFile.write("\n");

  // Everything is written: only now do the files take their names.
  for (StagedFile* file : {&htmlFile, &kmlFile, &gpxFile, &csvFile, &jsonFile}) file->close();
  // Replacing a large earlier file frees its pages inside the rename: side by side, not in turn.
  TaskGroup renames;
  for (StagedFile* file : {&htmlFile, &kmlFile, &gpxFile, &csvFile, &jsonFile}) {
    renames.run([file] { file->rename(); });
  }
  renames.join();
  for (const std::string& warning : facts.warnings)
    warnings << "vantrix-report: warning: " << warning << "\n";
}

}  // namespace vantrix::report
