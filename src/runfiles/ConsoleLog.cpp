/*
 * Turns captured console text into a ConsoleLog. The text is split into lines, and each line is
 * tried against the banner, header-date, sample and gap layouts and then the rejection pattern;
 * the first that fits decides. One running time, moved on by samples and gaps, places the events,
 * so lines must be handled in console order. The summary is found in a separate pass because it
 * spans seven lines.
 */
#include "runfiles/ConsoleLog.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "runfiles/ConsoleLayouts.h"
#include "runfiles/LineParse.h"
#include "runfiles/RunFileReader.h"

namespace vantrix::runfiles {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The views point into `text`, which must outlive them. A final line end adds no empty line:
// "a\r\nb\n" gives "a" and "b". The CR has to go because layouts match on exact length.
std::vector<std::string_view> splitLines(const std::string& text) {
  std::vector<std::string_view> lines;
  std::string_view rest(text);
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

// Matches `line` against `layout`; `fields` gets the fields when it does.
bool match(const FixedLayout& layout, std::string_view line, std::vector<FieldText>& fields) {
  if (line.size() != layout.length()) return false;
  fields.resize(layout.fieldCount());
  return matchesLine(layout, line, fields.data());
}

// Skips no blanks, since std::from_chars does not, so the caller must consume them as part of the
// text between numbers. On failure `rest` is unchanged.
bool readInteger(std::string_view& rest, long long& value) {
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc()) return false;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  return true;
}

bool consume(std::string_view& rest, std::string_view prefix) {
  if (rest.substr(0, prefix.size()) != prefix) return false;
  rest.remove_prefix(prefix.size());
  return true;
}

// " *** rechdr not ok, irec= 37 , hdr= -23206 12" (the list layout of the rejection line).
bool parseRejection(std::string_view line, ConsoleEvent& event) {
  long long irec = 0, sync1 = 0, sync2 = 0;
  if (!consume(line, " *** rechdr not ok, irec= ") || !readInteger(line, irec) ||
      !consume(line, " , hdr= ") || !readInteger(line, sync1) || !consume(line, " ") ||
      !readInteger(line, sync2) || !line.empty()) {
    return false;
  }
  // The event is filled only after the whole line has matched, so a failed attempt leaves it
  // untouched.
  event.kind = EventKind::RejectedHeader;
  event.irec = irec;
  event.sync1 = static_cast<int>(sync1);
  event.sync2 = static_cast<int>(sync2);
  return true;
}

bool validDate(const CivilDate& date) {
  return date.year >= 1 && date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31;
}

std::optional<RunSummary> findSummary(const std::vector<std::string_view>& lines) {
  const auto& layouts = summaryLayouts();
  std::vector<FieldText> fields;
  for (std::size_t start = lines.size(); start-- > 0;) {
    // Searching from the end makes the last complete summary win. The empty line and its six
    // followers must fit: with 10 lines the first possible start is index 3.
    if (start + 7 > lines.size() || !lines[start].empty()) continue;
    RunSummary summary;
    summary.lines.emplace_back();
    bool all = true;
    for (std::size_t n = 0; n < layouts.size() && all; ++n) {
      std::string_view line = lines[start + 1 + n];
      if (!match(layouts[n], line, fields)) {
        all = false;
        break;
      }
      summary.lines.emplace_back(line);
      for (std::size_t f = 0; f < fields.size(); ++f) {
        const LayoutItem& item = layouts[n].field(f);
        // Strings are copied here because the field texts are views into the console text, which
        // the summary outlives.
        summary.fields.push_back({std::string(item.name), std::string(item.unit), std::string(item.label),
                                  std::string(fields[f].raw), fields[f].state, fields[f].value});
      }
    }
    if (all) return summary;
  }
  return std::nullopt;
}

// Places a time of day (hours) on the sample-time scale next to `reference`: the run's sample
// time carries 24 hours per day since its first day, the console's GPS times do not.
double nearDay(double timeOfDayH, double reference) {
  if (std::isnan(reference)) return timeOfDayH;
  // With reference 47.9 and time of day 0.1 the quotient is about 1.99, which rounds to 2 days and
  // gives 48.1, just past midnight, rather than 24.1.
  double days = std::round((reference - timeOfDayH) / 24.0);
  return timeOfDayH + 24.0 * days;
}

}  // namespace

const SummaryField* RunSummary::find(const std::string& name) const {
  for (const SummaryField& field : fields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

ConsoleLog parseConsoleLog(const std::string& text, const std::string& path) {
  ConsoleLog log;
  log.path = path;
  std::vector<std::string_view> lines = splitLines(text);
  std::vector<FieldText> fields;
  // The latest time the console has shown, on the sample-time scale: it places the next events.
  double latestTime = kNaN;

  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string_view line = lines[n];
    if (!log.recordingName && match(bannerLayout(), line, fields)) {
      std::string_view name = fields[1].raw;
      // For an all-blank name find_last_not_of returns npos, and npos + 1 wraps to 0, so the name
      // becomes empty but still counts as found.
      name = name.substr(0, name.find_last_not_of(' ') + 1);
      log.recordingName = std::string(name);
      if (fields[0].state == FieldState::Number) log.outputInterval = fields[0].value;
    } else if (match(headerDateLayout(), line, fields)) {
      CivilDate date{static_cast<int>(fields[0].finite()), static_cast<int>(fields[1].finite()),
                     static_cast<int>(fields[3].finite())};
      bool numbers = fields[0].state == FieldState::Number && fields[1].state == FieldState::Number &&
                     fields[3].state == FieldState::Number;
      if (numbers && validDate(date)) {
        log.firstDay = date;
      } else {
        // The last header-date line decides even when its date is unusable: an earlier date is
        // dropped, not kept.
        log.firstDay.reset();
      }
    } else if (match(sampleLineLayout(), line, fields)) {
      if (fields[0].state == FieldState::Number) latestTime = fields[0].value;
    } else if (match(gpsGapLayout(), line, fields)) {
      ConsoleEvent event;
      event.kind = EventKind::GpsTimeGap;
      event.consoleLine = n + 1;
      event.text = std::string(line);
      event.timeOfDayH = fields[0].finite();
      event.gapSeconds = fields[4].finite();
      event.timeH = nearDay(event.timeOfDayH, latestTime);
      // The gap's end becomes the new reference, so a rejected header or another gap before the
      // next sample is placed after it.
      if (!std::isnan(event.timeH)) latestTime = event.timeH;
      log.events.push_back(std::move(event));
    } else {
      ConsoleEvent event;
      if (parseRejection(line, event)) {
        event.consoleLine = n + 1;
        event.text = std::string(line);
        // The rejection line carries no time: it is placed at the latest time shown before it.
        event.timeH = latestTime;
        // NaN replaces the default 0, which would read as midnight and as a gap of no length.
        event.timeOfDayH = kNaN;
        event.gapSeconds = kNaN;
        log.events.push_back(std::move(event));
      }
    }
  }
  log.summary = findSummary(lines);
  return log;
}

ConsoleLog readConsoleLog(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::error_code error;
  // Tested before the stream state because some systems let a directory be opened. With the error
  // code a missing path does not throw here but falls through to the next check.
  if (std::filesystem::is_directory(path, error)) throw RunFileError(path, 0, "is a directory");
  if (!in) throw RunFileError(path, 0, "cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw RunFileError(path, 0, "read failed");
  return parseConsoleLog(text.str(), path);
}

}  // namespace vantrix::runfiles
