// The record loop passes over uninteresting messages in place in the read block
// (nextMessageToDispatch). Whatever it skips that way, the run must be the one that the plain
// stream gives: nextMessage for every record and the dispatch applied to each
// (support/LoopRun.h). Mixed traffic with the damage real recordings show (garbage, bad headers, stray sync
// values, empty, long and very long messages, a cut end) is run both ways, with read blocks from
// one word to the default, and everything compared: the lines of all four sinks and the stream's
// state after the loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/InProcessRun.h"
#include "support/LoopRun.h"
#include "support/MixedTraffic.h"
#include "support/RecordingBuilder.h"

namespace vantrix::testing {
namespace {

TEST(DispatchInBlock, SameRunAsThePlainStream) {
  struct Case {
    std::int8_t wanted;
    double interval;
    bool velocities;
  };
  // 16 is another wanted subaddress: the sample stage runs with its payload unread.
  const Case cases[] = {{17, 1.0, true}, {29, 0.0, true}, {17, 0.05, false}, {16, 1.0, true}};
  // From 2048 words (a page) the blocks are read by the helper thread.
  const std::size_t blockSizes[] = {1, 7, 48, 1000, 2048, 5000, BusLogReader::kDefaultBlockWords};
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    std::vector<std::uint8_t> recording = mixedTraffic(seed, 12000);
    // Cut at an odd byte on the last seed: the recording ends inside a record, on half a word.
    if (seed == 3) recording.resize(recording.size() - 77);
    for (const Case& c : cases) {
      RunParameters p = streamParameters(c.wanted, c.velocities);
      p.outputInterval = c.interval;
      for (const std::size_t blockWords : blockSizes) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", wanted " + std::to_string(c.wanted) + ", block of " +
                     std::to_string(blockWords) + " words");
        LoopRun program(recording, p, blockWords);
        program.programLoop();
        LoopRun plain(recording, p, blockWords);
        plain.streamLoop();
        ASSERT_GT(plain.state().stats.messageCount, 6000);
        expectSameRun(program, plain);
      }
    }
  }
}

TEST(DispatchInBlock, StateOfTheLastRecordPassedOverWhenTheRecordingEnds) {
  // Past the start of the run, records passed over in place are followed by the end of the
  // recording: inside the next record header, inside a skipped payload, or right after it. The
  // summary then reads the last record's header, PC time and counts.
  for (const std::size_t cut : {0u, 1u, 2u, 13u, 40u}) {
    SCOPED_TRACE(cut);
    RecordingBuilder rec;
    PcStamp t;
    NavWords nav;
    for (int i = 0; i < 25; ++i) {  // 25 navigation messages: the listing and the first day are done
      nav.tag = static_cast<std::uint16_t>(i * 312);
      rec.message(t, 17, nav.words());
    }
    t.minute = 7;
    for (int i = 0; i < 3; ++i) {
      t.second = i;
      rec.message(t, 6, std::vector<std::uint16_t>(10, 0xA55A));
    }
    rec.recordHeader(t).messageHeader(16, 0);  // a fourth record, the one cut
    rec.cut(cut);
    LoopRun program(rec.data(), streamParameters(), BusLogReader::kDefaultBlockWords);
    program.programLoop();
    LoopRun plain(rec.data(), streamParameters(), BusLogReader::kDefaultBlockWords);
    plain.streamLoop();
    expectSameRun(program, plain);
    // Whether the end falls in the fourth record or in the third's payload, the last good header
    // is stamped 10:07:02 and three messages of subaddress 6 were counted.
    EXPECT_EQ(program.state().stats.countSub6, 3);
    EXPECT_EQ(program.state().record.minute, 7);
    EXPECT_EQ(program.state().record.second, 2);
    EXPECT_EQ(program.state().clock.currentTime,
              0.0 + 10 + 7 * 0.016666666666666666 + 2 * 0.0002777777777777778 + 0 * 2.7777778655035945e-07);
  }
}

}  // namespace
}  // namespace vantrix::testing
