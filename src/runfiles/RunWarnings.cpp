/*
 * Compares what a run wrote with what its recording held and words each shortfall as a warning.
 * readOutputSpan takes the line count and time range from the coordinates file, and dialogWindow
 * takes the time window from the dialog text; both fit into RunFacts. runWarnings itself opens no
 * file: it works on those facts and the console summary, and facts that are absent silence the
 * checks that need them.
 */
#include "runfiles/RunWarnings.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "runfiles/RunFileLayouts.h"
#include "runfiles/RunFileReader.h"

namespace vantrix::runfiles {
namespace {

// A field that is absent and one whose state is not Number both give nothing, so callers need only
// one test.
std::optional<double> number(const RunSummary& summary, const char* name) {
  const SummaryField* field = summary.find(name);
  if (field == nullptr || field->state != FieldState::Number) return std::nullopt;
  return field->value;
}

// The recording's span in minutes from the PC times of its first and last header: the printed
// duration, or (when that did not fit, as across midnight) the hour and minute of start and
// stop, which are good to a minute.
std::optional<double> recordingMinutes(const RunSummary& summary) {
  if (auto duration = number(summary, "duration_min"); duration && *duration >= 0) return duration;
  auto h0 = number(summary, "start_pc_hour"), m0 = number(summary, "start_pc_minute");
  auto h1 = number(summary, "stop_hour"), m1 = number(summary, "stop_minute");
  if (!h0 || !m0 || !h1 || !m1) return std::nullopt;
  // Adding a day before the remainder keeps a span across midnight positive: 23:50 to 0:10 gives
  // 10 - 1430 + 1440 = 20 minutes.
  double minutes = std::fmod((*h1 * 60 + *m1) - (*h0 * 60 + *m0) + 1440.0, 1440.0);
  return minutes;
}

std::string minutes(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

OutputSpan readOutputSpan(const std::string& cooPath) {
  RunFileReader reader(cooPath, coordinatesFile().layout, FieldCheck::LineOnly);
  OutputSpan span;
  RunLine line;
  while (reader.next(line)) {
    ++span.lines;
    double t = line.fields[0].finite();
    // A line without a usable time still counts as output but leaves both times alone; NaN in
    // firstTimeH also marks that no time has been found yet.
    if (std::isnan(t)) continue;
    if (std::isnan(span.firstTimeH)) span.firstTimeH = t;
    span.lastTimeH = t;
  }
  return span;
}

std::vector<std::string> runWarnings(const RunFacts& facts) {
  std::vector<std::string> warnings;
  if (facts.recordingBytes && *facts.recordingBytes == 0) warnings.push_back("the recording is empty");
  const RunSummary* summary = facts.console && facts.console->summary ? &*facts.console->summary : nullptr;
  if (summary) {
    if (auto wanted = number(*summary, "wanted_type_read"); wanted && *wanted == 0) {
      // The dialog's subaddress takes precedence over the one from the console.
      std::optional<int> sub = facts.subaddress ? facts.subaddress : facts.console->wantedSubaddress;
      warnings.push_back(sub ? "no message of subaddress " + std::to_string(*sub) + " in the recording"
                             : std::string("no message of the wanted subaddress in the recording"));
    }
  }
  if (facts.output.lines == 0) {
    warnings.push_back("no output line: vantrix.coo is empty");
    return warnings;
  }
  // A start time after 0 can itself delay the output, so the spans are not compared then.
  if (!summary || std::isnan(facts.output.firstTimeH) || (facts.startH && *facts.startH > 0)) return warnings;
  std::optional<double> recording = recordingMinutes(*summary);
  if (!recording) return warnings;
  double output = (facts.output.lastTimeH - facts.output.firstTimeH) * 60.0;
  double shortfall = *recording - output;
  // The PC times are good to a minute, and output starts only at the first time mark.
  double allowed = std::max(2.0, 0.1 * *recording);
  // A recording of 60 minutes may lose 6, one of 10 minutes may lose 2.
  if (shortfall <= allowed) return warnings;
  // A stop time within the missing stretch explains it: with the last line at 10 h and 30 minutes
  // missing, a stop at 10.4 h gives 624 <= 630 and no warning.
  if (facts.stopH && *facts.stopH * 60.0 <= facts.output.lastTimeH * 60.0 + shortfall) return warnings;
  char last[32];
  std::snprintf(last, sizeof last, "%.6f", facts.output.lastTimeH);
  warnings.push_back("output ends about " + minutes(shortfall) +
                     " min before the recording does (it covers " + minutes(output) + " of " +
                     minutes(*recording) + " min, last line at " + last +
                     " h): GPS midnight, or navigation lost for good?");
  return warnings;
}

std::optional<DialogWindow> dialogWindow(const std::string& dialogText) {
  std::size_t lineEnd = dialogText.find('\n');
  if (lineEnd == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(dialogText).substr(lineEnd + 1);
  double values[4];
  for (double& value : values) {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',')) rest.remove_prefix(1);
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc()) return std::nullopt;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    // A separator must follow the fourth number too, so text ending right after the stop time is
    // refused; what comes after it is not checked.
    if (rest.empty() || (rest.front() != ',' && rest.front() != ' ')) return std::nullopt;
  }
  // Only a whole number of at most 255 in magnitude passes, which also keeps the cast to int in
  // range. The interval, values[1], must parse but is dropped.
  if (values[0] != std::floor(values[0]) || std::fabs(values[0]) > 255) return std::nullopt;
  return DialogWindow{static_cast<int>(values[0]), values[2], values[3]};
}

}  // namespace vantrix::runfiles
