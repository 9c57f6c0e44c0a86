#include "runfiles/ConsoleLog.h"

#include <charconv>
#include <cmath>
#include <deque>
#include <filesystem>
#include <string_view>

#include "lines/ConsoleLines.h"
#include "runfiles/ConsoleLayouts.h"
#include "runfiles/LineParse.h"
#include "runfiles/RunFileReader.h"

namespace vantrix::runfiles {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Console lines are short; a block of this size holds thousands of them.
constexpr std::size_t kConsoleBlock = std::size_t{1} << 20;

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

// " *** rechdr not ok, irec= 37 , hdr= -23206 12": the list layout of the rejection line's texts
// (lines/ConsoleLines.h), a blank before an integer that follows a text and one after each integer.
bool parseRejection(std::string_view line, ConsoleEvent& event) {
  long long irec = 0, sync1 = 0, sync2 = 0;
  if (!consume(line, " ") || !consume(line, lines::kRejectionText) || !consume(line, " ") ||
      !readInteger(line, irec) || !consume(line, " ") || !consume(line, lines::kRejectionSyncText) ||
      !consume(line, " ") || !readInteger(line, sync1) || !consume(line, " ") || !readInteger(line, sync2) ||
      !line.empty()) {
    return false;
  }
  event.kind = EventKind::RejectedHeader;
  event.irec = irec;
  event.sync1 = static_cast<int>(sync1);
  event.sync2 = static_cast<int>(sync2);
  return true;
}

bool validDate(const CivilDate& date) {
  return date.year >= 1 && date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31;
}

template <class Lines>
std::optional<RunSummary> findSummary(const Lines& lines) {
  const auto& layouts = summaryLayouts();
  std::vector<FieldText> fields;
  for (std::size_t start = lines.size(); start-- > 0;) {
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

ConsoleReader::ConsoleReader(std::string path) : latestTime_(kNaN) { log_.path = std::move(path); }

void ConsoleReader::add(std::string_view line) {
  ++lineNumber_;
  std::vector<FieldText>& fields = fields_;
  if (!log_.recordingName && match(bannerLayout(), line, fields)) {
    std::string_view name = fields[1].raw;
    name = name.substr(0, name.find_last_not_of(' ') + 1);
    log_.recordingName = std::string(name);
    if (fields[0].state == FieldState::Number) log_.outputInterval = fields[0].value;
  } else if (match(headerDateLayout(), line, fields)) {
    // A field of '*' has no value: only numbers are turned into a date.
    bool numbers = fields[0].state == FieldState::Number && fields[1].state == FieldState::Number &&
                   fields[3].state == FieldState::Number;
    CivilDate date;
    if (numbers)
      date = {static_cast<int>(fields[0].value), static_cast<int>(fields[1].value),
              static_cast<int>(fields[3].value)};
    if (numbers && validDate(date)) {
      log_.firstDay = date;
    } else {
      log_.firstDay.reset();
    }
    if (fields[4].state == FieldState::Number) {
      log_.wantedSubaddress = static_cast<int>(fields[4].value);
    } else {
      log_.wantedSubaddress.reset();
    }
  } else if (match(sampleLineLayout(), line, fields)) {
    if (fields[0].state == FieldState::Number) latestTime_ = fields[0].value;
  } else if (match(gpsGapLayout(), line, fields)) {
    ConsoleEvent event;
    event.kind = EventKind::GpsTimeGap;
    event.consoleLine = lineNumber_;
    event.text = std::string(line);
    event.timeOfDayH = fields[0].finite();
    event.gapSeconds = fields[4].finite();
    event.timeH = nearDay(event.timeOfDayH, latestTime_);
    if (!std::isnan(event.timeH)) latestTime_ = event.timeH;
    log_.events.push_back(std::move(event));
  } else {
    ConsoleEvent event;
    if (parseRejection(line, event)) {
      event.consoleLine = lineNumber_;
      event.text = std::string(line);
      // The rejection line carries no time: it is placed at the latest time shown before it.
      event.timeH = latestTime_;
      event.timeOfDayH = kNaN;
      event.gapSeconds = kNaN;
      log_.events.push_back(std::move(event));
    }
  }
  // The summary is the last blank line and seven lines of its layouts: only the last eight
  // lines are kept, and looked at when a summary's last line comes.
  tail_.emplace_back(line);
  if (tail_.size() > 8) tail_.pop_front();
  if (tail_.size() == 8 && line.starts_with(" Average logging rate:")) {
    if (auto summary = findSummary(tail_)) log_.summary = std::move(summary);
  }
}

ConsoleLog ConsoleReader::finish() { return std::move(log_); }

ConsoleLog parseConsoleLog(const std::string& text, const std::string& path) {
  ConsoleReader reader(path);
  for (std::string_view line : splitLines(text)) reader.add(line);
  return reader.finish();
}

ConsoleLog readConsoleLog(const std::string& path) {
  // Line by line through the run-file reader: memory stays bounded whatever the console's size.
  RunFileReader file(path, kConsoleBlock);
  ConsoleReader reader(path);
  RunLine line;
  while (file.nextText(line)) reader.add(line.text);
  return reader.finish();
}

}  // namespace vantrix::runfiles
