// The words per coordinates line as the writers take them while the recording is still read:
// matched by the line's printed time, waited for when not yet read, and given up on once the
// read has ended or the report stops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "report/QualityLines.h"

namespace vantrix::report {
namespace {

TEST(QualityLines, MatchesALineByItsPrintedTime) {
  QualityLines lines;
  lines.add(9.5, {0x0080, 0x0123, 3});
  lines.add(9.5000001, {0x4000, 0x0999, 0});
  lines.add(250.0, {1, 2, 3});  // beyond what the steps hold: matches nothing
  lines.finish();
  EXPECT_EQ(lines.size(), 3u);
  struct Case {
    std::size_t index;
    double timeH;
    bool found;
  };
  const Case cases[] = {
      {0, 9.5, true},        {0, 9.5000001, true},  // one step off: the file's last digit rounds
      {0, 9.5000002, false}, {0, 9.4999999, true}, {1, 9.5000001, true},
      {1, 9.5, true},        {2, 250.0, false},    {3, 9.5, false},  // past the lines read
      {0, NAN, false},       {0, -300.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.index << " at " << c.timeH);
    const auto q = lines.forLine(c.index, c.timeH);
    ASSERT_EQ(q.has_value(), c.found);
    if (!q) continue;
    EXPECT_EQ(q->timeH, c.timeH);
    EXPECT_EQ(q->status, c.index == 0 ? 0x0080 : 0x4000);
    EXPECT_EQ(q->fom, c.index == 0 ? 0x0123 : 0x0999);
    EXPECT_EQ(q->mode, c.index == 0 ? 3 : 0);
  }
}

// Lines across several blocks, read by two threads as a third adds them (now and then pausing,
// so that the readers catch up and wait); each reader gets every line's own words.
TEST(QualityLines, ReadersTakeLinesWhileTheyAreAdded) {
  QualityLines lines;
  constexpr std::size_t kLines = 300000;
  auto timeOf = [](std::size_t i) { return 9.0 + static_cast<double>(i) * 1e-6; };
  auto wordsOf = [](std::size_t i) {
    return std::array<std::int16_t, 3>{static_cast<std::int16_t>(i % 30000), static_cast<std::int16_t>(i % 7),
                                       static_cast<std::int16_t>(i % 11)};
  };
  std::atomic<std::size_t> wrong{0};
  auto reader = [&] {
    for (std::size_t i = 0; i < kLines; ++i) {
      const auto q = lines.forLine(i, timeOf(i));
      if (!q || std::array<std::int16_t, 3>{q->status, q->fom, q->mode} != wordsOf(i)) ++wrong;
    }
    if (lines.forLine(kLines, timeOf(kLines))) ++wrong;  // waits for the end: there is none
  };
  std::thread a(reader), b(reader);
  for (std::size_t i = 0; i < kLines; ++i) {
    lines.add(timeOf(i), wordsOf(i));
    if (i % 50000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  lines.finish();
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0u);
  EXPECT_EQ(lines.size(), kLines);
}

// A reader waiting for a line that the read has not reached goes on once the report gives up
// (a failed check stops it), with no words.
TEST(QualityLines, AbandonReleasesAWaitingReader) {
  QualityLines lines;
  lines.add(9.5, {0x0080, 0, 0});
  std::atomic<bool> done{false};
  std::optional<QualitySample> got = QualitySample{};
  std::thread reader([&] {
    got = lines.forLine(5000, 9.6);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(done.load()) << "the line is not there yet: the reader waits";
  lines.abandon();
  reader.join();
  EXPECT_FALSE(got.has_value());
  // Lines added before are still there for the others.
  lines.finish();
  EXPECT_TRUE(lines.forLine(0, 9.5).has_value());
}

}  // namespace
}  // namespace vantrix::report
