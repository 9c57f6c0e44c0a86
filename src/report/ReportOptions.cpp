/*
 * Turns the arguments into a ReportOptions in two passes. CLI11 first writes the values straight
 * into the struct's fields, then the code below it checks what CLI11 was not asked to: leftover
 * arguments, the two time bounds and the track interval. The result has three forms: filled
 * options, an empty optional when the help or version text was printed, or a Problem with the
 * message for a bad option. Options not given stay empty or keep the struct's defaults; paths that
 * depend on RUN_DIR are filled in later by readRun.
 */
#include "report/ReportOptions.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <iostream>
#include <tuple>

#include "runfiles/ClockTime.h"

#include "version/ProgramVersion.h"

namespace vantrix::report {

files::Expected<std::optional<ReportOptions>> parseReportOptions(int argc, char** argv) {
  ReportOptions options;
  CLI::App app{
      "vantrix-report: turns a finished VANTRIX run into a quick-look report.\n\n"
      "Reads vantrix.coo and, when present, vantrix.vel and test.vel from RUN_DIR, and the run's\n"
      "captured console (vantrix < dialog | tee console.txt). Writes into OUT_DIR:\n"
      "  report.html   one self-contained page (no network needed): run summary, ground track,\n"
      "                height, attitude, heading, velocities, accelerations, vertical test channel\n"
      "                and an event strip of GPS time gaps and rejected record headers\n"
      "  track.kml     gx:Track per stretch between GPS time gaps (absolute altitude, angles)\n"
      "  track.gpx     one trk, a trkseg per stretch, ele and time\n"
      "  vantrix.csv   the three files merged per output step, a header row with units\n"
      "  summary.json  recording, date, run summary, time span, line counts, events\n"
      "It never writes vantrix.coo, vantrix.vel or test.vel. Files are written under temporary\n"
      "names and renamed only when all are complete.\n\n"
      "Time stamps in track.kml and track.gpx are the date of the run's first day (from the\n"
      "console's last 'hdr date' line) plus the sample time. They are GPS time, not UTC: ahead of\n"
      "UTC by the leap seconds (18 s since 2017), written with the 'Z' the formats require;\n"
      "--utc takes the leap seconds (--leap-seconds) off for UTC stamps.\n"
      "Without a console (or without a date line) the tracks carry no time stamps and say so.\n\n"
      "Exit status: 0 done; 1 bad run directory, unreadable file or malformed line (nothing is\n"
      "written); 2 bad option.",
      "vantrix-report"};
  app.add_option("RUN_DIR", options.runDir, "directory of the finished run (default: .)");
  app.add_option("-o,--output", options.outDir, "directory for the report files (default: RUN_DIR)");
  app.add_option("--console", options.console,
                 "captured console of the run (default: RUN_DIR/console.txt when it exists)");
  // Held as text because a clock time such as "d+1 01:00" is no number CLI11 could convert;
  // parseTime turns both into hours after the parse.
  std::optional<std::string> fromText, toText;
  app.add_option("--from", fromText,
                 "first sample time to report: a clock time hh:mm[:ss[.s]] of GPS time (\"d+1 \" before "
                 "it for the next day) or hours on the files' time scale (GPS time of day plus 24 "
                 "per day since the first day)")
      ->option_text("TIME");
  app.add_option("--to", toText, "last sample time to report, as --from")->option_text("TIME");
  app.add_flag("--utc", options.utc,
               "time stamps of track.kml and track.gpx in UTC (GPS time less the leap seconds) "
               "instead of GPS time");
  // A value outside 0 to 100 makes the parse throw, so it ends in the ParseError branch below.
  // Without --utc the number has no effect on the time stamps.
  app.add_option("--leap-seconds", options.leapSeconds,
                 "GPS time minus UTC in seconds, for --utc (default 18, since 2017)")
      ->check(CLI::Range(0, 100));
  app.add_option("--track-interval", options.trackIntervalS,
                 "least time in seconds between two points of track.kml and track.gpx (default: "
                 "every coordinates line)")
      ->option_text("SECONDS");
  app.add_option("--title", options.title,
                 "title of the page and the tracks (default: VANTRIX run of the recording's name)");
  app.add_option("--recording", options.recording,
                 "the run's recording, read again for the navigation unit's mode, figure of merit and "
                 "status at every sample (default: the one RUN_DIR/dialog.txt names, or for a "
                 "vantrix-job run the one in job.json); the run's parameters come from dialog.txt")
      ->option_text("FILE");
  app.add_option("--compare", options.compareWith,
                 "compare the run with the archived run folder OLD (as vantrix-compare OLD RUN_DIR "
                 "does) and add its findings and a difference-over-time panel per differing column "
                 "to report.html")
      ->option_text("OLD");
  app.add_flag("--describe", options.describe,
               "print every line VANTRIX writes as JSON and exit: its layout, and for each column the "
               "name (as in vantrix.csv), unit, label, meaning and columns (from 1); the files' "
               "names and the summary's lines in order");
  app.set_version_flag("--version", std::string("vantrix-report ") + vantrix::programVersion(),
                       "show the version and exit");
  // Keeps the parse from throwing at arguments it does not know: they collect in app.remaining(),
  // where the loop after the parse rejects them in the program's own words.
  app.allow_extras();
  const auto bad = [](const std::string& what) {
    return files::Problem{what + "\nRun with --help for more information."};
  };
  // The help and version exceptions derive from ParseError, so their handlers must come first;
  // otherwise --help would be reported as a bad option.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    // A success without options, which the caller can tell from a Problem.
    return std::optional<ReportOptions>();
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << "\n";
    return std::optional<ReportOptions>();
  } catch (const CLI::ParseError& e) {
    return bad(e.what());
  }
  // The first leftover decides the message. RUN_DIR takes one argument, so with "runA runB" the
  // second is left over as an unexpected argument. A lone "-" counts as an argument too, since an
  // option needs at least one character after the dash.
  for (const std::string& extra : app.remaining()) {
    if (extra == "--") continue;  // the end of the options, kept by CLI11 among the extras
    return bad((extra.size() > 1 && extra[0] == '-' ? "unknown option " : "unexpected argument ") + extra);
  }
  // The tuples hold pointers, so the copies made by the loop still write to options.fromH and
  // options.toH. A bound that was not given is skipped and stays empty, which leaves that side of
  // the window open.
  for (auto [text, bound, name] :
       {std::tuple{&fromText, &options.fromH, "--from"}, std::tuple{&toText, &options.toH, "--to"}}) {
    if (!*text) continue;
    *bound = runfiles::parseTime(**text);
    if (!*bound) {
      return files::Problem{std::string(name) + " " + **text +
                            ": not a time (hh:mm, hh:mm:ss, hh:mm:ss.s, d+N hh:mm:ss or hours)"};
    }
  }
  // Written as a negated range so that NaN is refused as well: each comparison with it is false. 0
  // passes and means the same as leaving the option out.
  if (options.trackIntervalS && !(*options.trackIntervalS >= 0 && *options.trackIntervalS < 1e9)) {
    return files::Problem{"--track-interval takes seconds, 0 or more"};
  }
  // Equal bounds are allowed. A window across midnight needs the day in its end: 23:00 to 01:00 is
  // refused as 23 > 1, while "d+1 01:00" stands for 25.
  if (options.fromH && options.toH && *options.fromH > *options.toH) {
    return files::Problem{"--from must not lie after --to"};
  }
  // The order check above lets a NaN bound through, because comparing it gives false, and it does
  // not look at a single infinite bound; both are caught here.
  for (const auto& bound : {options.fromH, options.toH}) {
    if (bound && !std::isfinite(*bound)) return files::Problem{"--from and --to take finite hours"};
  }
  return std::optional<ReportOptions>(std::move(options));
}

}  // namespace vantrix::report
