// Every fast route of the record loop held to the plain route (support/PlainRoute.h) on runs long
// enough to reach each periodic and threshold behaviour: the dispatch in place in the read block
// and the pass-over (record stream), the payload taken in place and the fields decoded only for
// a line (navigation decoder), the compiled layouts and the fixed-point plans (lines). The plain
// route takes none of them, so a fault in any shows as a difference in some line, the summary or
// the stream's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/InProcessRun.h"
#include "support/LoopRun.h"
#include "support/MixedTraffic.h"
#include "support/RecordingBuilder.h"

namespace vantrix::testing {
namespace {

struct Case {
  std::int8_t wanted;
  double interval;
  bool velocities;
};

RunParameters parameters(const Case& c) {
  RunParameters p = streamParameters(c.wanted, c.velocities);
  p.outputInterval = c.interval;
  return p;
}

// The console's sample lines: all but the listing, date, rejection, gap and column header lines.
std::size_t sampleLines(const std::string& console) {
  std::size_t n = 0;
  for (const std::string& line : linesOf(console))
    if (line.rfind(" hdr", 0) != 0 && line.rfind(" ***", 0) != 0 && line.rfind(" gps time gap", 0) != 0 &&
        line.rfind("    thr", 0) != 0)
      ++n;
  return n;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(FastRoutes, LongRunSameAsThePlainRoute) {
  // 300,000 records hold about 110,000 navigation messages of subaddress 17: console sample lines
  // at the 2nd, the 30,002nd, 60,002nd and 90,002nd (all but the first in the middle of the read blocks, where the
  // dispatch in place sets them due), a few hundred wraps of the time tags, GPS time gaps, and
  // thousands of resynchronisations, some across a block's edge. 16 is another wanted subaddress:
  // the sample stage runs on the latest navigation values, its payload unread.
  const std::vector<std::uint8_t> recording = mixedTraffic(11, 300000);
  const Case cases[] = {{17, 1.0, true}, {29, 0.0, true}, {17, 0.05, false}, {16, 0.5, true}};
  const std::size_t blockSizes[] = {1000, 4099, BusLogReader::kDefaultBlockWords};
  for (const Case& c : cases) {
    for (const std::size_t blockWords : blockSizes) {
      SCOPED_TRACE("wanted " + std::to_string(c.wanted) + ", interval " + std::to_string(c.interval) +
                   ", block of " + std::to_string(blockWords) + " words");
      LoopRun program(recording, parameters(c), blockWords);
      program.programLoop();
      LoopRun plain(recording, parameters(c), blockWords);
      plain.plainLoop();
      expectSameRun(program, plain);
      // The run reached what it is meant to: four console sample lines, wraps and resyncs.
      if (c.wanted == 17) {
        EXPECT_GE(plain.state().stats.navMessageCount, 90002);
      }
      EXPECT_GE(count(plain.console.text(), "rechdr not ok"), 1000u);
      EXPECT_GT(plain.state().timeMark.rollover, 100 * 4.194368);
      // A console sample line for the 2nd navigation message and every 30,000th after it.
      const std::int64_t nav = plain.state().stats.navMessageCount;
      EXPECT_EQ(sampleLines(plain.console.text()),
                nav < 2 ? 0u : static_cast<std::size_t>(1 + (nav - 2) / 30000));
    }
  }
}

TEST(FastRoutes, ResynchronisationAtEveryPlaceAroundABlockEdge) {
  // Past the start of the run (25 navigation messages), a stretch of garbage of 0 to 80 words,
  // then more messages: the bad header, the scan and the sync word found fall on every place
  // around the edges of 64-word blocks, the record after them inside a block or across an edge.
  for (int garbage = 0; garbage <= 80; ++garbage) {
    SCOPED_TRACE("garbage of " + std::to_string(garbage) + " words");
    RecordingBuilder rec;
    PcStamp t;
    NavWords nav;
    for (int i = 0; i < 60; ++i) {
      if (i == 25)
        for (int g = 0; g < garbage; ++g) rec.littleEndian(static_cast<std::uint16_t>(0x1235 + 2 * g));
      t.millisecond = 20 * i;
      nav.tag = static_cast<std::uint16_t>(i * 3277);  // a wrap every 20 messages
      nav.sineLat = 1000 * i;
      rec.message(t, 17, nav.words());
      if (i % 7 == 3) rec.message(t, 6, std::vector<std::uint16_t>(static_cast<std::size_t>(i % 5), 0xA55A));
    }
    for (const Case& c : {Case{17, 0.0, true}, Case{17, 0.05, false}}) {
      LoopRun program(rec.data(), parameters(c), 64);
      program.programLoop();
      LoopRun plain(rec.data(), parameters(c), 64);
      plain.plainLoop();
      expectSameRun(program, plain);
      EXPECT_EQ(count(plain.console.text(), "rechdr not ok") > 0, garbage > 0);
    }
  }
}

}  // namespace
}  // namespace vantrix::testing
