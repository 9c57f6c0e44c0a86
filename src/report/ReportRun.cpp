#include "report/ReportRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>

#include "compare/HtmlReport.h"
#include "compare/RunCompare.h"
#include "compare/RunVersions.h"
#include "files/DisplayText.h"
#include "files/FileError.h"
#include "files/StagedFile.h"
#include "page/ReportPage.h"
#include "report/CsvFile.h"
#include "report/CsvWriter.h"
#include "report/NavQuality.h"
#include "report/PlotCollector.h"
#include "report/RunMerger.h"
#include "report/RunPage.h"
#include "report/SummaryJson.h"
#include "report/TimeStamps.h"
#include "report/TrackWriters.h"
#include "runfiles/ConsoleLog.h"
#include "runfiles/RunFileReader.h"
#include "runfiles/RunWarnings.h"
#include "version/ProgramVersion.h"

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

std::string joinPath(const std::string& dir, const std::string& name) {
  return (fs::path(dir) / name).string();
}

using Window = TimeWindow;

// Per file: its reader (when present) and what was seen of it.
// Cache-line aligned: its count is written on every line by the thread that checks the file.
struct alignas(128) Input {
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

// An optional file that does not exist gives an Input without a reader. A required one goes to
// RunFileReader without that test, so its absence comes up there. The times start as NaN, meaning
// none seen, which see() relies on.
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

constexpr const char* kHeightReference =
    "Altitude is the run's height column as the navigation unit reports it (m; the recording does "
    "not say above which surface: for an EGI normally the WGS-84 ellipsoid), written as absolute "
    "altitude, which map tools take as above mean sea level.";

std::string trackDescription(const ConsoleLog* console, const ReportOptions& options) {
  std::string text = "Flight path of the run. ";
  if (console && console->firstDay) {
    if (options.utc) {
      text += "Times are UTC: GPS time less " + std::to_string(options.leapSeconds) +
              " leap seconds, from the run's first day " + isoDate(*console->firstDay) +
              " plus the sample time. ";
    } else {
      text +=
          "Times are GPS time (ahead of UTC by the leap seconds, 18 s since 2017; --utc for UTC): "
          "the run's first day " +
          isoDate(*console->firstDay) + " plus the sample time. ";
    }
  } else {
    text +=
        "The points carry no time stamps: the run's date is unknown (no console, or no date line "
        "in it). ";
  }
  text += kHeightReference;
  text += " A new segment starts at each GPS time gap.";
  if (options.trackIntervalS && *options.trackIntervalS > 0) {
    char step[64];
    std::snprintf(step, sizeof step, " Thinned: at least %g s between points.", *options.trackIntervalS);
    text += step;
  }
  if (console && console->firstDay) {
    text += " Points without latitude, longitude or height are left out; a missing angle is written as 0.";
  }
  return text;
}

// Jobs of one stage of the report, each on a thread of its own, sharing one stop request: the
// first job to fail asks the others to stop, and join() rethrows its exception. Leaving the scope
// early (an exception on the calling thread) asks them to stop and waits for them.
class Jobs {
 public:
  Jobs() = default;
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;
  ~Jobs() { stop_.request_stop(); }  // then threads_ joins, before the errors go

  void run(std::function<void(std::stop_token)> job) {
    std::exception_ptr& error = errors_.emplace_back();
    threads_.emplace_back([this, &error, job = std::move(job)] {
      try {
        job(stop_.get_token());
      } catch (...) {
        error = std::current_exception();
        stop_.request_stop();
      }
    });
  }
  void join() {
    threads_.clear();  // a jthread joins when it goes
    for (const std::exception_ptr& error : errors_) {
      if (error) std::rethrow_exception(error);
    }
  }

 private:
  std::stop_source stop_;
  std::deque<std::exception_ptr> errors_;  // stable addresses while jobs run
  std::vector<std::jthread> threads_;
};

// KML or GPX from the coordinates lines in the window, a new stretch after each GPS time gap.
// With the navigation quality, each point in the colour of the unit's mode.
void writeTrack(TrackWriter& writer, const std::string& cooPath, const Window& window,
                const std::vector<double>& gapTimes, const QualityLines* quality, std::stop_token stop) {
  RunFileReader reader(cooPath, runfiles::coordinatesFile().layout, runfiles::FieldCheck::TimeOnly);
  RunLine line;
  std::size_t nextGap = 0;
  // The stop request is looked at now and then: its flag shares a cache line with what other
  // threads write, and a look at every line cost more than the line.
  constexpr std::size_t kLinesBetweenLooks = 4096;
  for (std::size_t index = 0;
       (index % kLinesBetweenLooks != 0 || !stop.stop_requested()) && reader.next(line); ++index) {
    double t = line.fields[0].finite();
    if (!window.contains(t)) continue;
    if (quality != nullptr) {
      const std::optional<QualitySample> q = quality->forLine(index, t);
      writer.setMode(q ? qualityModeText(q->status) : "none");
    }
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

// The archived run against this one, as vantrix-compare OLD RUN_DIR finds it; trouble there
// (a missing folder, a malformed line) is trouble for the report.
void addComparisonWith(ReportPage& page, const std::string& oldRun, const std::string& runDir) {
  try {
    compare::addComparison(page, compare::compareRuns(oldRun, runDir, compare::Tolerances{}));
  } catch (const files::FileError& error) {
    throw files::FileError(std::string("--compare: ") + error.what());
  }
}

// What the report knows of the run before it writes anything: the console, the run's files
// opened, the GPS time gaps and the events in the window, the title and the output folder.
struct Run {
  ReportFacts facts;
  Window window;
  Input coo, vel, test;
  std::vector<double> gapTimes;  // in time order; they split the tracks
  std::string title;
  std::string outDir;
  std::string trackDescription;
  TrackTiming trackTiming;
  NavQuality quality;
  const ConsoleLog* console() const { return facts.console ? &*facts.console : nullptr; }
  std::optional<runfiles::CivilDate> firstDay() const {
    return facts.console ? facts.console->firstDay : std::nullopt;
  }
};

Run readRun(const ReportOptions& options) {
  std::error_code error;
  if (!fs::is_directory(options.runDir, error)) {
    throw files::FileError("run directory " + options.runDir +
                           (fs::exists(options.runDir, error) ? ": not a directory" : ": no such directory"));
  }
  Run run;
  run.facts.fromH = options.fromH;
  run.facts.toH = options.toH;
  run.window = Window{options.fromH, options.toH};

  std::string consolePath = options.console.value_or(joinPath(options.runDir, "console.txt"));
  if (options.console || runfiles::fileExists(consolePath)) {
    run.facts.console = runfiles::readConsoleLog(consolePath);
  } else {
    run.facts.warnings.push_back("no console file (" + consolePath +
                                 "): date, run summary and events are unknown");
  }
  run.coo = openInput(options.runDir, runfiles::coordinatesFile(), true);
  run.vel = openInput(options.runDir, runfiles::velocitiesFile(), false);
  run.test = openInput(options.runDir, runfiles::verticalTestFile(), false);

  // The output directory is made only once the run's files could be opened.
  run.outDir = options.outDir.value_or(options.runDir);
  fs::create_directories(run.outDir, error);
  if (!fs::is_directory(run.outDir, error)) {
    throw files::FileError("output directory " + run.outDir + ": cannot be created");
  }

  if (const ConsoleLog* console = run.console()) {
    for (const ConsoleEvent& event : console->events) {
      if (event.kind == EventKind::GpsTimeGap && !std::isnan(event.timeH))
        run.gapTimes.push_back(event.timeH);
      if (run.window.contains(event.timeH) || (!options.fromH && !options.toH)) {
        run.facts.events.push_back(&event);
      }
    }
    std::sort(run.gapTimes.begin(), run.gapTimes.end());
  }
  const ConsoleLog* console = run.console();
  // Shown in HTML and XML, which hold text: by the names rule of files/DisplayText.h.
  run.title = files::displayText(options.title.value_or(
      "VANTRIX run" + (console && console->recordingName && !console->recordingName->empty()
                           ? " of " + *console->recordingName
                           : std::string())));
  run.trackDescription = trackDescription(console, options);
  run.trackTiming = {run.firstDay(), options.utc ? 1000LL * options.leapSeconds : 0,
                     options.trackIntervalS.value_or(0)};
  return run;
}

// The five files of the report, written under temporary names, and the writers of the three
// large ones; track.kml with a style per mode when the files take the navigation quality.
struct Outputs {
  Outputs(const Run& run, bool qualityStyles)
      : html(joinPath(run.outDir, "report.html")),
        kmlFile(joinPath(run.outDir, "track.kml")),
        gpxFile(joinPath(run.outDir, "track.gpx")),
        csvFile(joinPath(run.outDir, "vantrix.csv")),
        json(joinPath(run.outDir, "summary.json")),
        kml(kmlFile, run.title, run.trackDescription, run.trackTiming, qualityStyles),
        gpx(gpxFile, run.title, run.trackDescription, run.trackTiming),
        csv(csvFile, run.vel.reader != nullptr, run.test.reader != nullptr, run.firstDay()) {}
  StagedFile html, kmlFile, gpxFile, csvFile, json;
  KmlWriter kml;
  GpxWriter gpx;
  CsvWriter csv;
  std::size_t unpaired = 0;     // velocity or test lines without a coordinates line
  std::size_t withQuality = 0;  // rows of vantrix.csv with the navigation quality
};

// The large files are written by jobs of their own, each reading the run again with only the
// quick split, while the checks read every line (their error wins: they are joined first). With
// `quality`, they take the words of each coordinates line from it, waiting for those not yet read.
void startWriters(Jobs& writers, Outputs& out, const Run& run, const std::string& runDir,
                  const QualityLines* quality) {
  const std::string cooPath = joinPath(runDir, std::string(runfiles::coordinatesFile().fileName));
  for (TrackWriter* writer : std::initializer_list<TrackWriter*>{&out.kml, &out.gpx}) {
    writers.run([writer, cooPath, &run, quality](std::stop_token stop) {
      writeTrack(*writer, cooPath, run.window, run.gapTimes, quality, stop);
    });
  }
  CsvSources sources{
      cooPath, run.vel.reader ? joinPath(runDir, std::string(runfiles::velocitiesFile().fileName)) : "",
      run.test.reader ? joinPath(runDir, std::string(runfiles::verticalTestFile().fileName)) : "", run.window,
      quality};
  writers.run([&out, sources](std::stop_token stop) {
    const CsvCounts counts = writeCsv(out.csv, sources, csvThreadsForMachine(), stop);
    out.unpaired = counts.unpaired;
    out.withQuality = counts.withQuality;
  });
}

// Each file is checked in full (and its panels gathered) by a job of its own; these run to the
// end of their file whatever the others do, so that a malformed line is reported with the full
// check's words.
void checkFiles(Run& run, PlotCollector& plots) {
  auto check = [&window = run.window](Input& input, auto add) {
    RunLine line;
    while (input.reader->next(line)) {
      ++input.count.lines;
      if (!window.contains(line.fields[0].finite())) continue;
      input.see(line);
      add(line);
    }
  };
  Jobs checks;
  checks.run([&](std::stop_token) { check(run.coo, [&](const RunLine& l) { plots.addCoordinates(l); }); });
  if (run.vel.reader) {
    checks.run([&](std::stop_token) { check(run.vel, [&](const RunLine& l) { plots.addVelocities(l); }); });
  }
  if (run.test.reader) {
    checks.run(
        [&](std::stop_token) { check(run.test, [&](const RunLine& l) { plots.addVerticalTest(l); }); });
  }
  checks.join();
}

// What the files and the writers found, into the facts: counts, cut lines, mismatches.
void gatherFileFacts(Run& run, const Outputs& out) {
  ReportFacts& facts = run.facts;
  for (Input* input : {&run.coo, &run.vel, &run.test}) {
    if (input->reader && !input->reader->warning().empty()) {
      input->count.cutLastLine = true;
      facts.warnings.push_back(input->reader->warning());
    }
    facts.files.push_back(input->count);
  }
  if (out.unpaired > 0) {
    facts.warnings.push_back(std::to_string(out.unpaired) +
                             " velocity or test lines match no line of vantrix.coo "
                             "(files cut, or from different runs?)");
  }
  for (const Input* input : {&run.vel, &run.test}) {
    std::size_t a = run.coo.count.lines, b = input->count.lines;
    if (input->reader && (a > b + 1 || b > a + 1)) {
      facts.warnings.push_back(input->count.file + " has " + std::to_string(b) + " lines, vantrix.coo " +
                               std::to_string(a) + ": files of different runs?");
    }
  }
  facts.csvRows = out.csv.rows();
  // The GPX's stretches: track.kml starts one at each change of mode too.
  facts.trackPoints = out.gpx.points();
  facts.trackSegments = out.gpx.segments();
  const NavQuality& quality = run.quality;
  facts.quality = quality.available;
  facts.qualityRecording = quality.recording;
  facts.qualityWhy = quality.why;
  facts.qualitySamples = quality.navigationSamples;
  facts.qualityLines = out.withQuality;
  if (quality.available) {
    if (quality.lines->size() != run.coo.count.lines) {
      facts.warnings.push_back("the recording " + quality.recording + " gives " +
                               std::to_string(quality.lines->size()) +
                               " coordinates lines, vantrix.coo has " + std::to_string(run.coo.count.lines) +
                               ": the quality is shown only where the times agree");
    }
  }
  if (!run.firstDay()) facts.warnings.push_back("date unknown: track.kml and track.gpx carry no time stamps");
}

// The dialog's start and stop times, from the run's dialog.txt when it has one of the form
// vantrix-job writes.
std::optional<runfiles::DialogWindow> readDialogWindow(const std::string& runDir) {
  const std::string path = joinPath(runDir, "dialog.txt");
  if (!runfiles::fileExists(path)) return std::nullopt;
  try {
    // Through the run-file reader: only a regular file, and two short lines of it.
    RunFileReader reader(path, std::size_t{1} << 12);
    RunLine line;
    std::string text;
    for (int n = 0; n < 2 && reader.nextText(line); ++n) text.append(line.text).append("\n");
    return runfiles::dialogWindow(text);
  } catch (const files::FileError&) {
    return std::nullopt;
  }
}

// Why the run, though it exited 0, is no usable result.
void gatherRunWarnings(Run& run, const std::string& runDir) {
  runfiles::RunFacts facts;
  facts.console = run.console();
  facts.output.lines = run.coo.count.lines;
  if (!run.window.from && !run.window.to) {
    facts.output.firstTimeH = run.coo.count.firstTimeH;
    facts.output.lastTimeH = run.coo.count.lastTimeH;
  }
  if (auto dialog = readDialogWindow(runDir)) {
    facts.startH = dialog->startH;
    facts.stopH = dialog->stopH;
    facts.subaddress = dialog->subaddress;
  }
  run.facts.runWarnings = runfiles::runWarnings(facts);
}

std::string composePage(const Run& run, const PlotCollector& plots, const std::vector<TimeBand>& gpsGaps,
                        const ReportOptions& options) {
  ReportPage page(run.title);
  // Panels open on the span of the coordinates (the velocity files' first averaged time may lie
  // far before it); double-click in a panel comes back to it.
  const FileCount& spanFile = run.coo.count.linesInWindow > 0   ? run.coo.count
                              : run.vel.count.linesInWindow > 0 ? run.vel.count
                                                                : run.test.count;
  const page::QualityPanel quality = qualityPanel(run.quality);
  composeRunPage(page, {run.facts, plots, gpsGaps, options.runDir, run.vel.reader != nullptr,
                        run.test.reader != nullptr, spanFile.firstTimeH, spanFile.lastTimeH, &quality});
  page.setDetailIndex(plots.detailIndex());
  if (options.compareWith) addComparisonWith(page, *options.compareWith, options.runDir);
  return page.render();
}

}  // namespace

void runReport(const ReportOptions& options, std::ostream& warnings) {
  Run run = readRun(options);
  std::optional<Outputs> outputs;
  std::vector<TimeBand> gpsGaps = run.console() ? gpsGapBands(*run.console()) : std::vector<TimeBand>{};
  double intervalS = run.console() ? run.console()->outputInterval.value_or(0) : 0;
  PlotCollector plots(&gpsGaps, intervalS);
  DetailFolder detail(run.outDir);
  plots.keepDetail(detail);
  {
    Jobs writers;  // declared after what its jobs use, so that it outlives none of it
    Jobs quality;  // and it after the writers it starts
    auto startAll = [&](bool withQuality) {
      outputs.emplace(run, withQuality);
      startWriters(writers, *outputs, run, options.runDir, withQuality ? run.quality.lines.get() : nullptr);
    };
    // The recording is read again beside the checks; the CSV and the tracks take its words per
    // line as they come, so their writers start once it is open (at once when there is none).
    quality.run([&](std::stop_token stop) {
      std::stop_callback release(stop, [&] { run.quality.lines->abandon(); });
      readNavQuality(run.quality, options.runDir, options.recording, [&] { startAll(true); });
      if (stop.stop_requested()) return;
      if (run.quality.reading && !run.quality.available) {
        // The read failed on the way: the files took words that the report does not show. They
        // are written again without them (a failing disk is rare; the report stays one piece).
        writers.join();
        outputs.reset();
      }
      if (!outputs) startAll(false);
    });
    checkFiles(run, plots);
    quality.join();
    writers.join();
  }
  Outputs& out = *outputs;
  gatherFileFacts(run, out);
  plots.finishDetail();
  run.facts.detailFiles = plots.detailFiles();
  run.facts.detailBytes = plots.detailBytes();
  for (const TimeBand& band : plots.dropouts()) run.facts.dropouts.push_back({band.fromH, band.toH});
  gatherRunWarnings(run, options.runDir);
  run.facts.versions = compare::runVersions(options.runDir);
  run.facts.versions["vantrix-report"] = programVersion();
  out.html.write(composePage(run, plots, gpsGaps, options));
  out.json.write(summaryJson(run.facts).dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
  out.json.write("\n");
  // Everything is written: only now do the files take their names.
  StagedFile* files[] = {&out.html, &out.kmlFile, &out.gpxFile, &out.csvFile, &out.json};
  files::checkStaged(files);  // before the detail folder moves: a refused file changes nothing
  detail.commit();
  {
    // The old chunk files go while the large files are put in place (both are the kernel's
    // freeing of what they replace).
    std::optional<std::jthread> remove;
    try {
      remove.emplace([&detail] { detail.removeReplaced(); });
    } catch (const std::system_error&) {
      // no thread: the folder goes with `detail`
    }
    files::commitStaged(files);
  }
  for (const std::string& warning : run.facts.warnings)
    warnings << "vantrix-report: warning: " << files::displayText(warning) << "\n";
}

}  // namespace vantrix::report
