// Reading the captured console: banner, first day, summary fields and events with their times.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "runfiles/ConsoleLog.h"
#include "runfiles/RunFileReader.h"
#include "support/WholeRun.h"

namespace vantrix::runfiles {
namespace {

// A console of a run over midnight, with rejected headers before and after the first sample line.
const std::string kConsole =
    " --- VANTRIX ---\n"
    " data output at: 1.00 sec, EGI file: flight.bus                          \n"
    " *** rechdr not ok, irec= 12 , hdr= 1234 -5\n"
    " hdr date: 2024  5 31 firstday 31, wanted subadr: 17\n"
    " hdr       3 dat   13856 time  23 59 42.507 sub T 17 len 32 rec       65\n"
    " 23.950007  48.35380   11.78610   453.5   0.5   0.0  173.0 sby 999    0  34196.0\n"
    " *** rechdr not ok, irec= 40012 , hdr= -23206 77\n"
    " gps time gap:  23.99000  23 59 24, sec:  2.000\n"
    "    thr        lat        lon        h   pitch  roll   hdg     FOM mode  egi2utc\n"
    " gps time gap:   0.01000   0 00 36, sec: 12.250\n"
    " gps time gap:   0.02000   0 01 12, sec:*******\n"
    "\n"
    " Date: 2024  6  1\n"
    " Start pc time  23:29, stop  0:33, duration:  64.29 min\n"
    " Start GPS time  0: 0, nav 23:30\n"
    " Total records read:   30360, wanted type read:   12000, output:     240\n"
    " No of recs subadr 6,8,16,17,29:     2400     240    2400   12000    6000\n"
    " Average logging rate:-NaN  Hz, max time break:   17.52 sec at 23.500007\n";

TEST(ConsoleLog, BannerAndFirstDay) {
  ConsoleLog log = parseConsoleLog(kConsole, "console.txt");
  ASSERT_TRUE(log.recordingName);
  EXPECT_EQ(*log.recordingName, "flight.bus");
  ASSERT_TRUE(log.outputInterval);
  EXPECT_EQ(*log.outputInterval, 1.0);
  ASSERT_TRUE(log.firstDay);
  EXPECT_EQ(log.firstDay->year, 2024);
  EXPECT_EQ(log.firstDay->month, 5);
  EXPECT_EQ(log.firstDay->day, 31);
}

TEST(ConsoleLog, SummaryFieldsAsPrinted) {
  ConsoleLog log = parseConsoleLog(kConsole, "console.txt");
  ASSERT_TRUE(log.summary);
  ASSERT_EQ(log.summary->lines.size(), 7u);
  EXPECT_EQ(log.summary->lines[0], "");
  EXPECT_EQ(log.summary->lines[2], " Start pc time  23:29, stop  0:33, duration:  64.29 min");
  ASSERT_EQ(log.summary->fields.size(), 23u);
  struct Expected {
    const char* name;
    double value;
  };
  for (Expected e : {Expected{"year", 2024},
                     {"day", 1},
                     {"start_pc_hour", 23},
                     {"stop_minute", 33},
                     {"duration_min", 64.29},
                     {"start_gps_hour", 0},
                     {"nav_start_minute", 30},
                     {"total_records", 30360},
                     {"wanted_type_read", 12000},
                     {"output_steps", 240},
                     {"count_sub6", 2400},
                     {"count_sub29", 6000},
                     {"max_time_break_s", 17.52},
                     {"max_time_break_at_h", 23.500007}}) {
    const SummaryField* field = log.summary->find(e.name);
    ASSERT_NE(field, nullptr) << e.name;
    EXPECT_EQ(field->state, FieldState::Number) << e.name;
    EXPECT_EQ(field->value, e.value) << e.name;
  }
  const SummaryField* rate = log.summary->find("logging_rate_hz");
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(rate->state, FieldState::NotANumber);
  EXPECT_EQ(rate->raw, "-NaN ");
  EXPECT_EQ(rate->unit, "Hz");
}

TEST(ConsoleLog, EventsPlacedOnTheSampleTimeScale) {
  ConsoleLog log = parseConsoleLog(kConsole, "console.txt");
  ASSERT_EQ(log.events.size(), 5u);

  // Before any time on the console: time unknown.
  EXPECT_EQ(log.events[0].kind, EventKind::RejectedHeader);
  EXPECT_EQ(log.events[0].irec, 12);
  EXPECT_EQ(log.events[0].sync1, 1234);
  EXPECT_EQ(log.events[0].sync2, -5);
  EXPECT_EQ(log.events[0].consoleLine, 3u);
  EXPECT_TRUE(std::isnan(log.events[0].timeH));

  // After the sample line: placed at its time.
  EXPECT_EQ(log.events[1].kind, EventKind::RejectedHeader);
  EXPECT_EQ(log.events[1].irec, 40012);
  EXPECT_EQ(log.events[1].timeH, 23.950007);

  EXPECT_EQ(log.events[2].kind, EventKind::GpsTimeGap);
  EXPECT_EQ(log.events[2].timeH, 23.99);
  EXPECT_EQ(log.events[2].gapSeconds, 2.0);
  // Past midnight the GPS time of day starts again; the sample time goes on at 24 h.
  EXPECT_EQ(log.events[3].timeOfDayH, 0.01);
  EXPECT_DOUBLE_EQ(log.events[3].timeH, 24.01);
  EXPECT_EQ(log.events[3].gapSeconds, 12.25);
  EXPECT_EQ(log.events[3].text, " gps time gap:   0.01000   0 00 36, sec: 12.250");
  // A gap too long for its field: the length is unknown, the event is kept.
  EXPECT_DOUBLE_EQ(log.events[4].timeH, 24.02);
  EXPECT_TRUE(std::isnan(log.events[4].gapSeconds));
}

TEST(ConsoleLog, CrLfLinesAndACutSummary) {
  std::string text = kConsole;
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  ConsoleLog log = parseConsoleLog(crlf, "console.txt");
  EXPECT_TRUE(log.summary);
  EXPECT_EQ(log.events.size(), 5u);

  // A run killed before its summary: the summary is unknown, the rest stays.
  ConsoleLog cut = parseConsoleLog(kConsole.substr(0, kConsole.find(" Total records")), "console.txt");
  EXPECT_FALSE(cut.summary);
  EXPECT_TRUE(cut.firstDay);
  EXPECT_EQ(cut.events.size(), 5u);
}

TEST(ConsoleLog, ImpossibleDateIsNoDate) {
  ConsoleLog log = parseConsoleLog(" hdr date: 2024 13  0 firstday  0, wanted subadr: 17\n", "console.txt");
  EXPECT_FALSE(log.firstDay);
}

TEST(ConsoleLog, UnreadableFileIsAnError) {
  vantrix::testing::ScratchDir dir;
  EXPECT_THROW(readConsoleLog(dir.file("console.txt")), RunFileError);
  EXPECT_THROW(readConsoleLog(dir.path()), RunFileError);
  dir.write("console.txt", kConsole);
  EXPECT_TRUE(readConsoleLog(dir.file("console.txt")).summary);
}

}  // namespace
}  // namespace vantrix::runfiles

namespace vantrix::runfiles {
namespace {

// Damaged consoles (bytes changed, lines cut) are read without fault; under the sanitizers this
// also shows that no read leaves the text.
TEST(ConsoleLog, DamagedConsolesAreReadSafely) {
  std::mt19937 random(12);
  const std::string alphabet = " 0123456789.-*:,NaIf\n\r";
  for (int round = 0; round < 3000; ++round) {
    std::string text = kConsole.substr(0, random() % (kConsole.size() + 1));
    for (int n = 0, changes = static_cast<int>(random() % 8); n < changes && !text.empty(); ++n) {
      text[random() % text.size()] = alphabet[random() % alphabet.size()];
    }
    ConsoleLog log = parseConsoleLog(text, "console.txt");
    for (const ConsoleEvent& event : log.events) EXPECT_LE(event.consoleLine, text.size());
    if (log.summary) {
      EXPECT_EQ(log.summary->lines.size(), 7u);
    }
  }
}

}  // namespace
}  // namespace vantrix::runfiles

namespace vantrix::runfiles {
namespace {

// A '*' (a value that did not fit) in a date line is no number: no date, and no cast of the
// missing value to an integer (undefined; the sanitizer build catches it).
TEST(ConsoleLog, StarsInTheDateLineAreNoDate) {
  const char* const lines[] = {
      " hdr date: ****  5 31 firstday 31, wanted subadr: 17\n",
      " hdr date: 2024*** 31 firstday 31, wanted subadr: 17\n",
      " hdr date: 2024  5 31 firstday***, wanted subadr: 17\n",  // the first day is the date's day
      " hdr date: ********** firstday***, wanted subadr:***\n",
  };
  for (const char* line : lines) {
    ConsoleLog log = parseConsoleLog(
        std::string(" hdr date: 2024  5 31 firstday 31, wanted subadr: 17\n") + line, "console.txt");
    EXPECT_FALSE(log.firstDay) << line;
  }
  ConsoleLog wanted =
      parseConsoleLog(" hdr date: 2024  5 31 firstday 31, wanted subadr: 29\n", "console.txt");
  ASSERT_TRUE(wanted.wantedSubaddress);
  EXPECT_EQ(*wanted.wantedSubaddress, 29);
}

// Read line by line from a file, the console gives what the whole text gives, however it ends;
// bytes without any line end, and CR-only line ends, are no console.
TEST(ConsoleLog, ReadLineByLine) {
  vantrix::testing::ScratchDir dir;
  const ConsoleLog whole = parseConsoleLog(kConsole, "console.txt");
  std::string crlf;
  for (char c : kConsole) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& text : {kConsole, crlf}) {
    dir.write("console.txt", text);
    ConsoleLog read = readConsoleLog(dir.file("console.txt"));
    EXPECT_EQ(read.events.size(), whole.events.size());
    ASSERT_TRUE(read.summary);
    EXPECT_EQ(read.summary->lines, whole.summary->lines);
  }
  std::string crOnly = kConsole;
  for (char& c : crOnly) c = c == '\n' ? '\r' : c;
  for (const std::string& text : {std::string(600, 'x'), crOnly}) {
    dir.write("console.txt", text);
    EXPECT_THROW(readConsoleLog(dir.file("console.txt")), RunFileError);
  }
  EXPECT_THROW(readConsoleLog("/dev/zero"), RunFileError);  // not a regular file: never read
}

}  // namespace
}  // namespace vantrix::runfiles
