// Why a run that exited 0 is still no usable result: the recording was empty, it held no
// message of the wanted subaddress, the run wrote no output line, or its output ends long before
// the recording does (at GPS midnight the output interval's rule stops output for the rest of
// the day; a navigation mode lost for good does the same). vantrix-job writes these into
// job.json, vantrix-report onto its page and into summary.json, and the campaign table shows
// them.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "runfiles/ConsoleLog.h"

namespace vantrix::runfiles {

// What vantrix.coo holds: its lines and the times of the first and last.
struct OutputSpan {
  std::size_t lines = 0;
  double firstTimeH = std::numeric_limits<double>::quiet_NaN();
  double lastTimeH = std::numeric_limits<double>::quiet_NaN();
};

// Reads vantrix.coo for its span (only the line ends and the time field are looked at); throws
// RunFileError when it cannot be read.
OutputSpan readOutputSpan(const std::string& cooPath);

struct RunFacts {
  const ConsoleLog* console = nullptr;  // null: no console, nothing is said about it
  OutputSpan output;
  std::optional<std::uint64_t> recordingBytes;  // when known
  // The dialog's start and stop times (hours), when known: a start after 0 or a stop before the
  // recording's end explain an early end of the output.
  std::optional<double> startH, stopH;
  std::optional<int> subaddress;  // the dialog's, when known (else the console's date line)
};

std::vector<std::string> runWarnings(const RunFacts& facts);

// The start and stop time from a dialog of the form vantrix-job writes ("NAME\nSUB, INTERVAL,
// START, STOP, T|F\n"); nothing when the text is not of that form.
struct DialogWindow {
  int subaddress = 0;
  double startH = 0, stopH = 0;
};
std::optional<DialogWindow> dialogWindow(const std::string& dialogText);

}  // namespace vantrix::runfiles
