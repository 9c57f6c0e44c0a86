/*
 * Turns the command line into a job's settings, and those settings into the dialog text that the
 * run reads. Arguments are read once from left to right, and each value is checked as it is met
 * but kept as text. The dialog is then joined from those texts without further checks, so the
 * number tests are what keeps a stray comma or line break from shifting its fields. A parse ends
 * as a problem, as an empty optional for help, or as options. The functions share no state.
 */
#include "job/JobOptions.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "runfiles/ClockTime.h"

namespace vantrix::job {
namespace {

// from_chars takes neither a leading '+' nor a space, and the comparison with the end refuses
// trailing text. "17" and "-128" pass; "+17", "17a" and "128" do not. A number too large for an
// int is refused through ec.
bool isWholeNumberInByteRange(const std::string& s) {
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size() && v >= -128 && v <= 127;
}

// A finite decimal number with optional sign, point and exponent; nothing the dialog's list
// reader could take as a separator, a repeat count or a slash.
bool isFiniteNumber(const std::string& s) {
  if (s.empty()) return false;
  for (const char c : s) {
    // from_chars alone would take "inf" and "nan"; their letters are not in this set.
    const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!allowed) return false;
  }
  // from_chars refuses a leading '+', so the check steps over it: "+1.5" is tested as "1.5", while
  // the option keeps its plus sign.
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  double v = 0;
  const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v);
  // "1.0.2" fails because parsing stops at the second point, and "1e999" because it is out of
  // range for a double.
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(v);
}

}  // namespace

// The defaults and exit statuses are repeated here by hand; they must be kept in step with the
// initializers in JobOptions and the constants and returns in main.
const char* jobHelpText() {
  return R"(Usage: vantrix-job RECORDING OUT_DIR [options]

Runs vantrix on one recording and leaves the finished run in OUT_DIR:
  vantrix.coo, vantrix.vel, test.vel   the program's files (the velocity files only with
                                       --velocities)
  dialog.txt                           the dialog the run read
  console.txt, stderr.txt              the run's standard output and standard error
  job.json                             recording, command, options, host, exit status, time
  report.html, ... (with --report)     what vantrix-report writes, its messages in report.log

The run is built in a fresh folder ".NAME.job.HOST.PID.XXXXXX" beside OUT_DIR and renamed into
place when it has finished, so OUT_DIR is either absent, the previous finished run or this one;
folders left by killed jobs are removed by the next job for the same OUT_DIR (those of other
hosts once untouched for a day). OUT_DIR must be absent, an empty folder or a finished run (with
its job.json); anything else is refused. The recording is opened once and the run reads that
very file as /dev/fd/3. job.json lists as "warnings" why a run that exited 0 is no usable result.

Options (the dialog's values):
  --sub N              navigation subaddress, a whole number from -128 to 127 (default 17)
  --interval SECONDS   output interval (default 1.0; 0 writes every sample)
  --start TIME         start time: hours on the sample time scale, or a GPS clock time
                       hh:mm[:ss[.s]] ("d+1 hh:mm" on the next day) (default 0)
  --stop TIME          stop time, as --start (default 9999, that is no stop)
  --velocities         write vantrix.vel and test.vel (the default)
  --no-velocities      positions only
  --report             run vantrix-report on the finished run
  -h, --help           this text
  --version            the version of vantrix-job

vantrix and vantrix-report are taken from the directory named by VANTRIX_BIN_DIR, or else from
the directory this program lies in.

Exit status: that of the run (0 after its summary, 1 when it failed); 2 for a bad option or a
recording that does not exist or is not a readable regular file (then nothing is created);
3 when the run succeeded but the report asked for failed; 1 when the job itself could not build
or place its folder; 128+N when the run was ended by signal N (OUT_DIR is then left unchanged).
)";
}

// A repeated option overrides the earlier one, so "--sub 3 --sub 5" gives 5. The first bad
// argument, help or version request ends the parse, and whatever follows it is not looked at. The
// number of positional arguments is tested only after the loop.
files::Expected<std::optional<JobOptions>> parseJobOptions(const std::vector<std::string>& args) {
  JobOptions o;
  std::vector<std::string> positional;
  auto fail = [](std::string message) { return files::Problem{std::move(message)}; };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasInlineValue = false;
    if (arg.rfind("--", 0) == 0) {
      const auto eq = arg.find('=');
      if (eq != std::string::npos) {
        // The cut is at the first '=', so "--sub=5" becomes "--sub" and "5". A recording named
        // "a=b" has no leading dashes and stays whole.
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasInlineValue = true;
      }
    }
    // Advancing i keeps the loop from reading the value as an argument of its own. The next
    // argument is taken whatever it looks like: "--start -1" works, and "--sub --report" is
    // refused as a bad number.
    auto takeValue = [&]() -> bool {
      if (hasInlineValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    if (arg == "-h" || arg == "--help") return std::optional<JobOptions>();
    // This returns before the positional check, so recording and outDir are empty here and the
    // caller must test showVersion first.
    if (arg == "--version" && !hasInlineValue) {
      JobOptions version;
      version.showVersion = true;
      return std::optional<JobOptions>(std::move(version));
    }
    if (arg == "--sub" || arg == "--interval" || arg == "--start" || arg == "--stop") {
      if (!takeValue()) return fail(arg + " needs a value");
      // A clock time goes into the dialog as the hours it stands for, to the last bit.
      if ((arg == "--start" || arg == "--stop") && value.find(':') != std::string::npos) {
        // The conversion has to come before the number check, which would refuse the ':'.
        std::optional<double> hours = runfiles::parseTime(value);
        if (!hours) return fail("bad value for " + arg + ": '" + value + "'");
        char text[40];
        // Seventeen significant digits read back as the same double. The longest such text has 24
        // characters, which fits the buffer.
        std::snprintf(text, sizeof text, "%.17g", *hours);
        value = text;
      }
      const bool ok = arg == "--sub" ? isWholeNumberInByteRange(value) : isFiniteNumber(value);
      if (!ok) return fail("bad value for " + arg + ": '" + value + "'");
      (arg == "--sub"        ? o.subaddress
       : arg == "--interval" ? o.interval
       : arg == "--start"    ? o.start
                             : o.stop) = value;
    } else if ((arg == "--velocities" || arg == "--no-velocities" || arg == "--report") && !hasInlineValue) {
      if (arg == "--report") {
        o.report = true;
      } else {
        o.velocities = arg == "--velocities";
      }
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      // A switch given a value, such as "--report=yes", also ends here; arg was cut at the '=', so
      // the message shows args[i]. A lone "-" is let through as a positional argument.
      return fail("unknown option " + args[i]);
    } else {
      if (arg == "--") {
        // After "--" even names with a leading dash are positional, as in "-- -x.dat out".
        positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1, args.end());
        break;
      }
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) return fail("expected RECORDING and OUT_DIR");
  o.recording = positional[0];
  o.outDir = positional[1];
  // An empty argument still counts as a positional one, so the count alone does not catch it.
  if (o.recording.empty() || o.outDir.empty()) return fail("empty RECORDING or OUT_DIR");
  return std::optional<JobOptions>(std::move(o));
}

// With the defaults and "/dev/fd/3" the two lines are "/dev/fd/3" and "17, 1.0, 0, 9999, T". The
// name is written as it is, so it must not contain a line break.
std::string dialogText(const JobOptions& options, const std::string& recordingName) {
  return recordingName + "\n" + options.subaddress + ", " + options.interval + ", " + options.start + ", " +
         options.stop + ", " + (options.velocities ? "T" : "F") + "\n";
}

}  // namespace vantrix::job
