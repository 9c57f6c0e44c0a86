// The time-mark decoder: GPS time of day against the unrolled time tag, the roll-over count,
// the gap line and the missed wraps it adds, and the payload buffer of short and cut messages.
//
// GPS time words are seconds x 16384 rounded (the step is 131072/2147483647 s, a little above
// 2^-14), and every expected time is the word times that step, as the decoder forms it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/TimeMark.h"
#include "support/InProcessRun.h"
#include "support/RecordingBuilder.h"

namespace vantrix::testing {
namespace {

constexpr double kTagStep = 2.097152 / 32767;
constexpr double kGpsStep = 131072.0 / 2147483647;
constexpr double kPeriod = 4.194368;

std::int32_t gpsWord(double seconds) { return static_cast<std::int32_t>(std::lround(seconds * 16384)); }
double gpsOf(double seconds) { return gpsWord(seconds) * kGpsStep; }

struct Mark {
  std::uint16_t tag;
  double seconds;  // GPS time of day
};

// Time-mark payloads of 32 words, one after another in a recording of payload words only.
struct MarkRun {
  explicit MarkRun(const std::vector<std::vector<std::uint16_t>>& payloads)
      : r(bytesOf(payloads), streamParameters()) {}
  explicit MarkRun(const std::vector<Mark>& marks) : MarkRun(payloadsOf(marks)) {}

  static std::vector<std::vector<std::uint16_t>> payloadsOf(const std::vector<Mark>& marks) {
    std::vector<std::vector<std::uint16_t>> p;
    for (const Mark& m : marks) p.push_back(timeMarkWords(m.tag, gpsWord(m.seconds)));
    return p;
  }
  static std::vector<std::uint8_t> bytesOf(const std::vector<std::vector<std::uint16_t>>& payloads) {
    RecordingBuilder b;
    for (const auto& p : payloads)
      for (std::uint16_t w : p) b.bigEndian(w);
    return b.data();
  }

  bool decode(int words = 32) { return decodeTimeMark(r.reader(), r.state(), r.console, words); }
  const TimeMarkState& state() { return r.state().timeMark; }
  std::vector<std::string> lines() const { return r.consoleLines(); }

  InProcessRun r;
};

TEST(TimeMark, FirstTimeMarkWritesNoGapLine) {
  MarkRun m(std::vector<Mark>{{1000, 50000}});
  ASSERT_TRUE(m.decode());
  EXPECT_TRUE(m.lines().empty());
  const TimeMarkState& t = m.state();
  EXPECT_EQ(t.count, 1);
  EXPECT_EQ(t.gpsTime, gpsOf(50000));
  EXPECT_EQ(t.gpsStep, gpsOf(50000) - 0.0);  // from prevGpsTime 0
  EXPECT_EQ(t.tag, 1000 * kTagStep);
  EXPECT_EQ(t.rollover, 0.0);
  EXPECT_EQ(t.unrolledTag, 0.0 + 1000 * kTagStep);
  EXPECT_EQ(t.egi2utc, gpsOf(50000) - (0.0 + 1000 * kTagStep));
}

TEST(TimeMark, GapLineAndMissedWraps) {
  // Two time marks with the same tag (no wrap by the tag). The line: hours F9.5, H I4, M and S
  // I3.2, the step F7.3; the wraps k = trunc(step / 4.194368) are added after egi2utc is formed.
  struct Case {
    double from, to;
    const char* line;  // nullptr: no line
    int wraps;
  };
  const Case cases[] = {
      {45294.25, 45296.25, " gps time gap:  12.58229  12 34 56, sec:  2.000", 0},
      {3713.25, 3725.5, " gps time gap:   1.03486   1 02 05, sec: 12.250", 2},
      {36000, 36003, " gps time gap:  10.00083  10 00 03, sec:  3.000", 0},
      {36000, 36010, " gps time gap:  10.00278  10 00 10, sec: 10.000", 2},
      // 24576 words = 1.5 s plus 7e-10: just above the threshold.
      {36000, 36001.5, " gps time gap:  10.00042  10 00 01, sec:  1.500", 0},
      // 1000 s and more do not fit F7.3; the 238 missed wraps still count.
      {6261, 7261, " gps time gap:   2.01694   2 01 01, sec:*******", 238},
      {36000, 36001, nullptr, 0},
      {36000, 35990, nullptr, 0},  // the GPS time going back
      {36000, 36000, nullptr, 0},
  };
  const std::uint16_t tag = 3000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    MarkRun m(std::vector<Mark>{{tag, c.from}, {tag, c.to}});
    ASSERT_TRUE(m.decode());
    ASSERT_TRUE(m.decode());
    const TimeMarkState& t = m.state();
    EXPECT_EQ(m.lines(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    EXPECT_EQ(t.count, 2);
    EXPECT_EQ(t.prevGpsTime, gpsOf(c.from));
    EXPECT_EQ(t.gpsTime, gpsOf(c.to));
    EXPECT_EQ(t.gpsStep, gpsOf(c.to) - gpsOf(c.from));
    EXPECT_EQ(t.unrolledTag, 0.0 + tag * kTagStep);
    EXPECT_EQ(t.egi2utc, gpsOf(c.to) - (0.0 + tag * kTagStep));
    EXPECT_EQ(t.rollover, c.wraps > 0 ? 0.0 + c.wraps * kPeriod : 0.0);
  }
}

TEST(TimeMark, StepsOfExactly1_5AndExactly4_194368) {
  // A difference of two GPS-time products is never exactly 1.5 or 4.194368, so the state is set
  // as an earlier time mark would have left it, with a GPS time that makes the step exact.
  struct Case {
    double seconds;  // of the time mark decoded
    double step;
    const char* line;
    double rollover;
  };
  const Case cases[] = {
      {36000, 1.5, nullptr, 0.0},
      // 6.000000002793968 s; 4.194368 x 0.23841494117826573 is exactly 1: one period.
      {6, 4.194368, " gps time gap:   0.00167   0 00 06, sec:  4.194", 0.0 + 1 * kPeriod},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    MarkRun m(std::vector<Mark>{{0, c.seconds}});
    TimeMarkState& t = m.r.state().timeMark;
    t.count = 1;
    t.gpsTime = gpsOf(c.seconds) - c.step;
    ASSERT_TRUE(m.decode());
    ASSERT_EQ(t.gpsStep, c.step);
    EXPECT_EQ(m.lines(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    EXPECT_EQ(t.rollover, c.rollover);
    EXPECT_EQ(t.egi2utc, gpsOf(c.seconds) - (0.0 + 0 * kTagStep));
  }
}

TEST(TimeMark, MissedWrapsCountFromTheNextTimeMark) {
  // A 10 s gap adds two periods after its own egi2utc; the next mark's unrolled tag has them.
  MarkRun m(std::vector<Mark>{{3000, 36000}, {5000, 36010}, {20000, 36011}});
  ASSERT_TRUE(m.decode());
  ASSERT_TRUE(m.decode());
  EXPECT_EQ(m.state().egi2utc, gpsOf(36010) - (0.0 + 5000 * kTagStep));
  ASSERT_TRUE(m.decode());
  const double rollover = 0.0 + 2 * kPeriod;
  EXPECT_EQ(m.state().rollover, rollover);
  EXPECT_EQ(m.state().unrolledTag, rollover + 20000 * kTagStep);
  EXPECT_EQ(m.state().egi2utc, gpsOf(36011) - (rollover + 20000 * kTagStep));
  EXPECT_EQ(m.lines().size(), 1u);  // the 1 s step after the gap writes nothing
}

TEST(TimeMark, TimeTagWraps) {
  // GPS times 1 s apart (no gap); a tag below the one before counts one wrap, an equal one none.
  struct Case {
    std::uint16_t from, to;
    bool wrap;
  };
  const Case cases[] = {
      {64061, 781, true},  // 4.1 s to 0.05 s
      {781, 780, true},    // a single step back
      {781, 781, false},   // unchanged: the test is strictly below zero
      {0, 65535, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
    MarkRun m(std::vector<Mark>{{c.from, 36000}, {c.to, 36001}});
    ASSERT_TRUE(m.decode());
    ASSERT_TRUE(m.decode());
    const double rollover = c.wrap ? 0.0 + kPeriod : 0.0;
    EXPECT_EQ(m.state().rollover, rollover);
    EXPECT_EQ(m.state().prevTag, c.from * kTagStep);
    EXPECT_EQ(m.state().unrolledTag, rollover + c.to * kTagStep);
    EXPECT_EQ(m.state().egi2utc, gpsOf(36001) - (rollover + c.to * kTagStep));
    EXPECT_TRUE(m.lines().empty());
  }
}

TEST(TimeMark, ShortAndEmptyMessagesTakeTheirWordsFromTheTimeMarkBefore) {
  // The second message carries words 1-2 only (a new tag), the third none.
  auto full = timeMarkWords(1000, gpsWord(36000));
  auto shortOne = timeMarkWords(2000, gpsWord(50000));
  shortOne.resize(2);
  MarkRun m(std::vector<std::vector<std::uint16_t>>{full, shortOne});
  ASSERT_TRUE(m.decode(32));
  ASSERT_TRUE(m.decode(2));
  const TimeMarkState& t = m.state();
  EXPECT_EQ(t.count, 2);
  EXPECT_EQ(t.tag, 2000 * kTagStep);
  EXPECT_EQ(t.gpsTime, gpsOf(36000));
  EXPECT_EQ(t.gpsStep, 0.0);
  const double egi2utc = t.egi2utc;
  ASSERT_TRUE(m.decode(0));
  EXPECT_EQ(m.r.reader().irec(), 34);
  EXPECT_EQ(t.count, 3);
  EXPECT_EQ(t.tag, 2000 * kTagStep);
  EXPECT_EQ(t.prevTag, 2000 * kTagStep);
  EXPECT_EQ(t.gpsStep, 0.0);
  EXPECT_EQ(t.rollover, 0.0);
  EXPECT_EQ(t.egi2utc, egi2utc);
  EXPECT_TRUE(m.lines().empty());
}

TEST(TimeMark, WordsBeyondThe32ndAreReadAndDropped) {
  auto longOne = timeMarkWords(1000, gpsWord(36000));
  longOne.resize(40, 0xFFFF);
  MarkRun m(std::vector<std::vector<std::uint16_t>>{longOne});
  ASSERT_TRUE(m.decode(40));
  EXPECT_EQ(m.r.reader().irec(), 40);
  EXPECT_EQ(m.state().tag, 1000 * kTagStep);  // word 2 was not overwritten by a dropped word
  EXPECT_EQ(m.state().gpsTime, gpsOf(36000));
  // Nothing else changed: not the navigation buffer, nor the sample stage's state.
  EXPECT_EQ(m.r.state().nav.words, PayloadBuffer{});
  const SampleStageState& st = m.r.state().stage;
  for (double v : {st.navRollover, st.sampleGpsTime, st.prevSampleGpsTime, st.thr, st.intHeight})
    EXPECT_EQ(v, 0.0);
}

TEST(TimeMark, PayloadCutShortOnlyCounts) {
  // The second mark would be a 10 s gap; it ends after its 19th word, inside the GPS time, or
  // inside the words beyond the 32nd.
  struct Case {
    int wordCount;
    std::size_t present;
  };
  for (const Case c : {Case{32, 19}, Case{32, 1}, Case{40, 33}}) {
    SCOPED_TRACE(c.present);
    auto cut = timeMarkWords(9000, gpsWord(36010));
    cut.resize(c.present);
    MarkRun m(std::vector<std::vector<std::uint16_t>>{timeMarkWords(1000, gpsWord(36000)), cut});
    ASSERT_TRUE(m.decode());
    const TimeMarkState before = m.state();
    EXPECT_FALSE(m.decode(c.wordCount));
    const TimeMarkState& t = m.state();
    EXPECT_EQ(t.count, 2);
    EXPECT_EQ(t.gpsTime, before.gpsTime);
    EXPECT_EQ(t.tag, before.tag);
    EXPECT_EQ(t.gpsStep, before.gpsStep);
    EXPECT_EQ(t.rollover, before.rollover);
    EXPECT_EQ(t.unrolledTag, before.unrolledTag);
    EXPECT_EQ(t.egi2utc, before.egi2utc);
    EXPECT_TRUE(m.lines().empty());
  }
}

}  // namespace
}  // namespace vantrix::testing
