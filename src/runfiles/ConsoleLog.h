// What a run's captured console (`vantrix < dialog | tee console.txt`) tells about the run:
// the recording's name and output interval from the banner, the date of the run's first day from
// the last header-date line, the seven-line run summary, and the events of the run: every GPS time
// gap and every rejected record header.
//
// Lines may end with LF or CR LF. Lines the reader does not know (listing lines, sample lines,
// the column header) are passed over; sample lines only serve to place events in time.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "runfiles/FieldText.h"

namespace vantrix::runfiles {

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// One value of the run summary, for example "duration_min" or "count_sub17".
struct SummaryField {
  std::string name;   // machine name: "total_records"
  std::string unit;   // "min", "Hz", "s", "h" or empty
  std::string label;  // for people: "Total records read"
  std::string raw;    // the field's columns as printed
  FieldState state = FieldState::Overflow;
  double value = 0;  // valid when state is Number or Infinite
};

struct RunSummary {
  std::vector<std::string> lines;  // the seven lines as printed, the first one empty
  std::vector<SummaryField> fields;
  const SummaryField* find(const std::string& name) const;
};

enum class EventKind { GpsTimeGap, RejectedHeader };

struct ConsoleEvent {
  EventKind kind = EventKind::GpsTimeGap;
  std::size_t consoleLine = 0;  // line number in the console file
  std::string text;             // the console line
  // Time on the sample-time scale of the run's files (hours, plus 24 per day since the first
  // day); NaN when the console gives nothing to place it by.
  double timeH = 0;
  // GPS time gap: the GPS time of day (hours) at the end of the gap, and the gap's length.
  double timeOfDayH = 0;
  double gapSeconds = 0;
  // Rejected header: the word number and the two sync words of the rejected header. The console
  // gives no time for it, so timeH is the latest time shown before it: the header lies after it.
  long long irec = 0;
  int sync1 = 0;
  int sync2 = 0;
};

struct ConsoleLog {
  std::string path;
  std::optional<std::string> recordingName;  // from the banner, trailing blanks dropped
  std::optional<double> outputInterval;      // seconds, from the banner
  // Day zero of the sample-time scale: year and month of the last header-date line and its
  // "firstday". Empty when the console has no date line.
  std::optional<CivilDate> firstDay;
  std::optional<int> wantedSubaddress;  // from the last header-date line
  std::optional<RunSummary> summary;    // empty when the run did not reach its summary
  std::vector<ConsoleEvent> events;     // in console order
};

// Reads a console line by line (lines without their line end).
class ConsoleReader {
 public:
  explicit ConsoleReader(std::string path);
  void add(std::string_view line);
  ConsoleLog finish();

 private:
  ConsoleLog log_;
  std::size_t lineNumber_ = 0;
  double latestTime_;  // the latest time shown, on the sample-time scale: it places events
  std::vector<FieldText> fields_;
  std::deque<std::string> tail_;
};

// Reads the console file at `path` line by line; throws RunFileError when it cannot be read, is
// not a regular file, or holds a line longer than any console line (no line end at all).
ConsoleLog readConsoleLog(const std::string& path);
// The same from text already in memory (`path` only names it).
ConsoleLog parseConsoleLog(const std::string& text, const std::string& path);

}  // namespace vantrix::runfiles
