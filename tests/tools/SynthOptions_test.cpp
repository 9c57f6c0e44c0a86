// vantrix-synth's options: the command line, the same bytes for the same seed, and faults that
// are really in the recording.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "synth/Generator.h"
#include "synth/Options.h"
#include "tools/SynthRecording.h"

namespace vantrix::synth {
namespace {

// Turns argument lists into options, generates recordings from them in memory and checks both the
// raw bytes and the records found by walking them. Arguments pass through `parsed` into
// `generate`, so a case states only the options it is about. The fault table pairs such arguments
// with a check, and one parameterised test runs them all on a 120 s recording. The remaining tests
// cover the parser's results, repeatability for a given seed and the program's own output file.
Options parsed(std::vector<std::string> args) {
  args.insert(args.begin(), {"-o", "-"});
  const ParseResult r = parseArguments(args);
  // Not an ASSERT, which cannot be used in a function that returns a value: after a failed parse
  // the test goes on with whatever options came back.
  EXPECT_EQ(r.kind, ParseResult::Kind::Run) << r.message;
  return r.options;
}

std::vector<std::uint8_t> generate(std::vector<std::string> args) {
  return Generator(parsed(std::move(args))).runToMemory();
}

// Values are given both after "=" and as the next argument, and the two forms are mixed within one
// command line.
TEST(synthCommandLine, ReadsValuesInBothForms) {
  const Options o =
      parsed({"--duration=90.5", "--seed", "42", "--start-date", "2023-12-31", "--start-time", "23:59:30.5",
              "--size", "3MiB", "--gps-outage", "10:5", "--gps-outage=40:2.5", "--origin", "-33.9,151.2,6",
              "--no-other-traffic", "--truncate-last", "--nav29-rate", "0"});
  EXPECT_EQ(o.duration, 90.5);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.startDate, (CivilDate{2023, 12, 31}));
  // 23:59:30.5 is 23 * 3600 + 59 * 60 + 30.5 = 86370.5 s.
  EXPECT_EQ(o.startTimeOfDay, 86370.5);
  EXPECT_EQ(o.sizeLimit, 3u << 20);
  // A repeated outage option adds to the list in command-line order instead of replacing the
  // earlier one. The count must hold before the second entry is read.
  ASSERT_EQ(o.gpsOutages.size(), 2u);
  EXPECT_EQ(o.gpsOutages[1].start, 40.0);
  EXPECT_EQ(o.gpsOutages[1].length, 2.5);
  // A value that starts with a minus sign must be taken as the value, not as another option.
  EXPECT_EQ(o.origin.latitudeDeg, -33.9);
  EXPECT_EQ(o.origin.height, 6.0);
  EXPECT_FALSE(o.otherTraffic);
  EXPECT_TRUE(o.truncateLast);
  EXPECT_EQ(o.nav29Rate, 0.0);
}

TEST(synthCommandLine, RejectsWhatItCannotUse) {
  // Apart from the first row, each names an output, so that a missing output cannot be what causes
  // the error.
  const std::vector<std::vector<std::string>> bad = {
      {},                         // no output
      {"-o", "x", "--bogus"},     // unknown option
      {"-o", "x", "--duration"},  // value missing
      {"-o", "x", "--duration", "ten"},
      {"-o", "x", "--duration", "-5"},
      {"-o", "x", "--start-date", "2024-02-30"},
      {"-o", "x", "--start-time", "24:00:00"},
      {"-o", "x", "--start-time", "12:61"},
      {"-o", "x", "--gps-outage", "10"},
      {"-o", "x", "--gps-outage", "10:0"},
      {"-o", "x", "--midnight-at", "0"},
      {"-o", "x", "--size", "12XB"},
      {"-o", "x", "--origin", "89,0,0"},  // too near the pole
      {"-o", "x", "--garbage", "-1"},
      {"-o", "x", "--odd-length=1"},
  };
  for (const auto& args : bad) {
    const ParseResult r = parseArguments(args);
    EXPECT_EQ(r.kind, ParseResult::Kind::Error) << ::testing::PrintToString(args);
    EXPECT_FALSE(r.message.empty());
  }
  // Help is granted although no output is named, which would otherwise be an error.
  EXPECT_EQ(parseArguments({"--duration", "5", "--help"}).kind, ParseResult::Kind::Help);
}

TEST(synthDeterminism, SameOptionsSameBytesOtherSeedOtherBytes) {
  const std::vector<std::string> args = {"--duration", "30", "--garbage", "50", "--seed", "7"};
  const Generator gen(parsed(args));
  const auto first = gen.runToMemory();
  // A second run of the same generator must start afresh: nothing the first run drew or counted
  // may carry over.
  EXPECT_EQ(first, gen.runToMemory());
  // A newly built generator must agree too, so the bytes depend on the options alone.
  EXPECT_EQ(first, generate(args));
  EXPECT_NE(first, generate({"--duration", "30", "--garbage", "50", "--seed", "8"}));
}

// The odd length makes the file end on half a word, so the last single byte must also get through
// the program's file output.
TEST(synthDeterminism, TheProgramWritesWhatTheLibraryGenerates) {
  const std::string path = ::testing::TempDir() + "synth_program_output.bus";
  const std::string command =
      std::string(VANTRIX_SYNTH_BINARY) + " --duration 20 --seed 3 --odd-length -o " + path + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being read as a function declaration. Stream buffer
  // iterators take every byte, including those that formatted input would skip as white space.
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  EXPECT_EQ(file, generate({"--duration", "20", "--seed", "3", "--odd-length"}));
  std::remove(path.c_str());
  EXPECT_EQ(std::system((std::string(VANTRIX_SYNTH_BINARY) + " --help >/dev/null").c_str()), 0);
}

using testing::Record;
using testing::Walk;

bool any(const Walk& w, const std::function<bool(const Record&)>& f) {
  return std::any_of(w.records.begin(), w.records.end(), f);
}
// True for a walk without records, so callers rely on the fault test having asserted that there
// are some.
bool all(const Walk& w, const std::function<bool(const Record&)>& f) {
  return std::all_of(w.records.begin(), w.records.end(), f);
}
// GPS time of day of the time marks, and the PC times of the navigation records.
std::vector<double> markTimes(const Walk& w) {
  // Recording order is kept, which the midnight case needs to count how often the time of day
  // drops.
  std::vector<double> t;
  for (const auto& r : w.records) {
    if (r.subaddress == 8) t.push_back(testing::decodeTimeMark(r).gpsTimeOfDay);
  }
  return t;
}

// One row of the fault table. The arguments are added to the common duration, and the name becomes
// part of the test's name, so it must be unique and made of letters, digits and underscores.
struct FaultCase {
  const char* name;
  std::vector<std::string> args;
  // Checks the bytes and the records found in them.
  std::function<void(const std::vector<std::uint8_t>&, const Walk&)> check;
};

class synthFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(synthFaults, AreInTheRecording) {
  std::vector<std::string> args = {"--duration", "120"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const auto bytes = generate(args);
  const Walk w = testing::walk(bytes);
  // The checks call front() and back() on the records, which needs at least one.
  ASSERT_FALSE(w.records.empty());
  GetParam().check(bytes, w);
}

// What holds for a recording whose records follow each other without gaps, up to its last byte.
// Faults that stay inside a payload must keep it true as well.
void recordsBackToBack(const std::vector<std::uint8_t>& bytes, const Walk& w) {
  EXPECT_EQ(w.skippedWords, 0u);
  EXPECT_EQ(w.trailingWords, 0u);
  // Checked separately because the walk steps over the full stored count: a record cut short by
  // the end leaves no trailing words.
  EXPECT_TRUE(w.records.back().complete());
  // Bytes are paired into words rounding up, so half a word at the end of a payload would still
  // count as complete.
  EXPECT_EQ(bytes.size() % 2, 0u);
}

const FaultCase kFaults[] = {
    {"clean", {}, recordsBackToBack},
    {"odd_length",
     {"--odd-length"},
     [](const auto& bytes, const Walk& w) {
       EXPECT_EQ(bytes.size() % 2, 1u);
       // The single extra byte becomes a word of its own after the last record, too little for a
       // header.
       EXPECT_EQ(w.trailingWords, 1u);
       EXPECT_TRUE(w.records.back().complete());
     }},
    {"truncated_last",
     {"--truncate-last"},
     [](const auto&, const Walk& w) {
       EXPECT_FALSE(w.records.back().complete());
       // The cut must fall behind the 16 header words, inside the payload.
       EXPECT_FALSE(w.records.back().payload.empty());
       EXPECT_TRUE(
           std::all_of(w.records.begin(), w.records.end() - 1, [](const Record& r) { return r.complete(); }));
     }},
    {"garbage",
     {"--garbage", "40"},
     [](const auto&, const Walk& w) {
       EXPECT_GT(w.skippedWords, 0u);
       EXPECT_TRUE(all(w, [](const Record& r) { return r.complete(); }));
       // Garbage never forms a record of its own: the record numbers still run without a gap.
       for (std::size_t i = 0; i < w.records.size(); ++i) EXPECT_EQ(w.records[i].sequence, i + 1);
     }},
    {"stray_sync",
     {"--stray-sync", "10"},
     [](const auto& bytes, const Walk& w) {
       // The walk jumps over payloads by their count, so sync words inside them must not disturb
       // it.
       recordsBackToBack(bytes, w);
       std::size_t strays = 0;
       for (const auto& r : w.records) {
         for (std::size_t i = 0; i < r.payload.size(); ++i) {
           if (littleEndian(r.payload[i]) != testing::kSync) continue;
           ++strays;
           // In a navigation or time-mark message only where no field lies.
           if (testing::isNav(r) || r.subaddress == 8) {
             // The index is 0-based, so this is payload word 30, which neither decoder reads.
             EXPECT_EQ(i + 1, 30u);
           }
         }
       }
       EXPECT_GT(strays, 0u);
     }},
    {"zero_count",
     {"--zero-count", "25"},
     [](const auto& bytes, const Walk& w) {
       recordsBackToBack(bytes, w);
       // The walk takes a stored 0 literally: the record is its header alone and the next one
       // follows at once.
       EXPECT_TRUE(any(w, [](const Record& r) { return r.wordCount == 0; }));
     }},
    {"over32_count",
     {"--over32-count", "25"},
     [](const auto& bytes, const Walk& w) {
       recordsBackToBack(bytes, w);
       // Up to 127 the count byte reads the same signed or unsigned; larger counts have their own
       // case.
       EXPECT_TRUE(any(w, [](const Record& r) { return r.wordCount > 32 && r.wordCount < 128; }));
       EXPECT_TRUE(any(w, [](const Record& r) { return testing::isNav(r) && r.wordCount > 32; }));
     }},
    {"big_count",
     {"--big-count", "25"},
     [](const auto& bytes, const Walk& w) {
       recordsBackToBack(bytes, w);
       // Such a byte would be negative if read as signed: 200 would become -56. The records only
       // line up if the payload really has the unsigned number of words.
       EXPECT_TRUE(any(w, [](const Record& r) { return r.wordCount >= 128; }));
     }},
    {"gps_outage",
     {"--gps-outage", "50:12.5", "--start-time", "10:00:00"},
     [](const auto&, const Walk& w) {
       const auto marks = markTimes(w);
       bool before = false;
       bool after = false;
       for (double t : marks) {
         // The start at 10:00:00 is 36000 s, so an outage at 50 s lasting 12.5 s covers 36050 up
         // to 36062.5. Marks fall on whole seconds, which makes 36063 the first one due
         // afterwards.
         EXPECT_FALSE(t >= 36050 && t < 36062.5) << t;
         before = before || (t >= 36045 && t < 36050);
         after = after || (t >= 36063 && t < 36066);
       }
       EXPECT_TRUE(before && after);
       // The unit goes on inertially meanwhile: mode 4, growing figures of merit.
       EXPECT_TRUE(
           any(w, [](const Record& r) { return testing::isNav(r) && testing::decodeNav(r).mode == 4; }));
     }},
    {"nav_dropout",
     {"--nav-dropout", "30:2", "--pc-offset", "0", "--start-time", "10:00:00"},
     [](const auto&, const Walk& w) {
       for (const auto& r : w.records) {
         if (!testing::isNav(r)) continue;
         const double t = r.pcSecondsOfDay() - 36000;
         // With the PC offset at 0 the stamps can be compared with the dropout's times. They lag
         // the message by the bus latency, so one sent just before 30 s may be stamped just after
         // it; the 10 ms margin lets it pass.
         EXPECT_FALSE(t >= 30.01 && t < 32) << t;
       }
       EXPECT_TRUE(any(w, [](const Record& r) {
         return testing::isNav(r) && r.pcSecondsOfDay() > 36032 && r.pcSecondsOfDay() < 36033;
       }));
     }},
    {"midnight_and_month_end",
     {"--start-date", "2024-01-31", "--midnight-at", "60"},
     [](const auto&, const Walk& w) {
       const auto marks = markTimes(w);
       int wraps = 0;
       // Time of day only drops at midnight, which falls halfway through the 120 s. Without marks
       // the count stays 0 and the case fails.
       for (std::size_t i = 1; i < marks.size(); ++i) wraps += marks[i] < marks[i - 1];
       EXPECT_EQ(wraps, 1);
       const auto date = [](const Record& r) { return r.year * 10000 + r.month * 100 + r.day; };
       EXPECT_EQ(date(w.records.front()), 20240131);
       EXPECT_EQ(date(w.records.back()), 20240201);
     }},
    {"size_limit",
     {"--size", "100k"},
     [](const auto& bytes, const Walk& w) {
       recordsBackToBack(bytes, w);
       EXPECT_LE(bytes.size(), 102400u);
       // The limit is 100 * 1024 bytes. A record has at most (16 + 255) * 2 = 542 bytes, so a gap
       // of 600 or more would mean that generation stopped early.
       EXPECT_GT(bytes.size(), 102400u - 600u);
     }},
    {"own_rates",
     {"--nav17-rate", "100", "--nav29-rate", "10"},
     [](const auto&, const Walk& w) {
       // Successive messages of each subaddress one period apart in the unit's time tags.
       for (const auto& [sub, period] : {std::pair{17, 0.01}, std::pair{29, 0.1}}) {
         // -1 stands for no message seen yet.
         int prevTag = -1;
         for (const auto& r : w.records) {
           if (r.subaddress != sub) continue;
           const int tag = testing::decodeNav(r).tag;
           if (prevTag >= 0) {
             // Adding 65536 before the remainder carries the difference over a counter wrap: from
             // 65500 to 120 gives 156 steps, about 0.00998 s. The period is rarely a whole number
             // of steps, hence the tolerance of one.
             EXPECT_NEAR(((tag - prevTag + 65536) % 65536) * testing::kTagStep, period, testing::kTagStep);
           }
           prevTag = tag;
         }
         // Without this, a subaddress that never appears would pass.
         EXPECT_GE(prevTag, 0);
       }
     }},
    {"unit_only",
     {"--no-other-traffic"},
     [](const auto& bytes, const Walk& w) {
       recordsBackToBack(bytes, w);
       EXPECT_TRUE(all(w, [](const Record& r) { return r.subaddress == 8 || testing::isNav(r); }));
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, synthFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vantrix::synth
