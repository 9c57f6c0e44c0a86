/*
 * Turns the arguments into one of three outcomes: filled options, an empty optional once help or
 * version text has been printed, or a problem with its message. CLI11 writes straight into a local
 * CompareOptions while it parses; what it could not place and what is absent are judged
 * afterwards, in that order. Tolerances stay as the strings typed, and no path is opened here.
 */
#include "compare/CompareOptions.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "version/ProgramVersion.h"

namespace vantrix::compare {

// A caller has two things to test: the outer result fails for a bad command line, and the inner
// optional is empty when --help or --version has already been answered and there is nothing to
// compare.
files::Expected<std::optional<CompareOptions>> parseCompareOptions(int argc, char** argv) {
  // CLI11 holds references to these fields and fills them during the parse, so the struct must
  // stay in place until then; it is moved out only at the return.
  CompareOptions options;
  CLI::App app{
      "vantrix-compare: compares a VANTRIX run with archived results.\n\n"
      "OLD and NEW are two run folders, or two files of the same kind. In folders it compares\n"
      "vantrix.coo, vantrix.vel and test.vel, and console.txt when both folders have one. A file\n"
      "is identical when its bytes are; otherwise the report gives the lines in each file, the\n"
      "first differing line of each with a marker under the first differing column, the number\n"
      "of differing lines, the lines found in only one file (lines are aligned on their time,\n"
      "so a missing line shows as one line), and for each column by name and unit the largest\n"
      "absolute difference, where it occurs and how many lines differ in it. A field shown as\n"
      "\"*\" (or NaN, Inf) in one file and as a number in the other is counted apart. A line\n"
      "ended by LF in one file and CR LF in the other is a line-end difference. The console is\n"
      "compared line by line, its run summary value by value. Lines identical in both files are\n"
      "not checked against their layout.\n\n"
      "Single files: the kind comes from the name (vantrix.coo, vantrix.vel, test.vel, *.txt for\n"
      "a console capture), otherwise from the length of the first line.\n\n"
      "Exit status: 0 all identical (or within tolerance); 1 differences; 2 trouble (a missing\n"
      "folder, an unreadable file, a line that is no line of its layout, a bad option).",
      "vantrix-compare"};
  // OLD and NEW are checked after the parse, so that an unknown option is named before a missing
  // folder is.
  app.add_option("OLD", options.oldPath, "the archived run folder (or file)");
  app.add_option("NEW", options.newPath, "the new run folder (or file)");
  // An option bound to a vector would otherwise take every plain argument after it: in
  // "--tolerance time_h=1 OLD NEW" both folders would be swallowed as tolerances. With extra
  // arguments disallowed each --tolerance takes one value, and repeating it adds another.
  app.add_option("--tolerance", options.tolerances,
                 "NAME=VALUE: count differences of at most VALUE in the column NAME as equal, reported "
                 "apart as within tolerance; names as in vantrix-report's CSV header (time_h, lat_deg, "
                 "lon_deg, height_m, ..., vel1_m_s, ...) or its summary.json (duration_min, ...). "
                 "Repeatable. Without tolerances only identical bytes are equal.")
      ->allow_extra_args(false);
  app.add_flag("--json", options.json, "write the findings as JSON on standard output instead of text");
  app.add_option("--html", options.htmlPath,
                 "also write an offline page (uPlot, no network needed) with a difference-over-time "
                 "panel per differing column to FILE");
  app.set_version_flag("--version", std::string("vantrix-compare ") + vantrix::programVersion(),
                       "show the version and exit");
  // Leftover arguments are collected rather than thrown as a parse error, so the loop below can
  // word the problem itself.
  app.allow_extras();
  const auto bad = [](const std::string& what) {
    return files::Problem{what + "\nRun with --help for more information."};
  };
  // The help and version exceptions derive from ParseError, so their handlers have to come first;
  // behind the general one, --help would be reported as a bad command line.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return std::optional<CompareOptions>();
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << "\n";
    return std::optional<CompareOptions>();
  } catch (const CLI::ParseError& e) {
    return bad(e.what());
  }
  for (const std::string& extra : app.remaining()) {
    if (extra == "--") continue;  // the end of the options, kept by CLI11 among the extras
    // Only the first leftover is reported. "--foo" is an unknown option, while a third path, or a
    // lone "-" because of the size test, is an unexpected argument.
    return bad((extra.size() > 1 && extra[0] == '-' ? "unknown option " : "unexpected argument ") + extra);
  }
  if (app.count("OLD") == 0 || app.count("NEW") == 0) return bad("OLD and NEW are required");
  return std::optional<CompareOptions>(std::move(options));
}

}  // namespace vantrix::compare
