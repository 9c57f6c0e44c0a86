// The record loop passes over uninteresting messages in place in the read block
// (nextMessageToDispatch). Whatever it skips that way, the run must be the one that the plain
// stream gives: nextMessage for every record and the dispatch applied to each, as written out
// below. Mixed traffic with the damage real recordings show (garbage, bad headers, stray sync
// values, empty, long and very long messages, a cut end) is run both ways, with read blocks from
// one word to the default, and everything compared: the lines of all four sinks and the stream's
// state after the loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "buslog/BusLogReader.h"
#include "decode/Navigation.h"
#include "decode/TimeMark.h"
#include "output/RunOutputs.h"
#include "output/SampleStage.h"
#include "run/Run.h"
#include "state/RunState.h"
#include "support/InProcessRun.h"
#include "support/RecordingBuilder.h"

namespace vantrix::testing {
namespace {

// Navigation traffic at about 50 Hz with time marks, other subaddresses and damage, from a seed.
std::vector<std::uint8_t> mixedTraffic(std::uint32_t seed, int records) {
  std::mt19937 rng(seed);
  auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  RecordingBuilder rec;
  PcStamp t;
  t.hour = 10;
  NavWords nav;
  nav.status = 0x0080;
  std::int32_t gps = 36000 * 16384;  // GPS time of day in steps of 131072/2^31 s
  std::uint16_t tag = 0;
  auto payload = [&](int n) {
    std::vector<std::uint16_t> words(static_cast<std::size_t>(n));
    for (auto& w : words) w = static_cast<std::uint16_t>(rng());
    return words;
  };
  for (int i = 0; i < records; ++i) {
    t.millisecond += 1 + below(12);
    if (t.millisecond >= 1000) {
      t.millisecond -= 1000;
      if (++t.second == 60) {
        t.second = 0;
        ++t.minute;
      }
    }
    tag = static_cast<std::uint16_t>(tag + 160 + below(3));  // about 10 ms of the unit's clock
    const int kind = below(100);
    if (kind < 35) {
      nav.tag = tag;
      nav.h = static_cast<std::int16_t>(400 + i % 50);
      nav.vel3 = static_cast<std::int32_t>(rng());
      nav.lon = static_cast<std::int32_t>(rng());
      rec.message(t, 17, nav.words());
    } else if (kind < 50) {
      nav.tag = tag;
      rec.message(t, 29, nav.words());
    } else if (kind < 53) {
      gps += 16384 + below(40000);
      rec.message(t, 8, timeMarkWords(tag, gps));
    } else if (kind < 85) {
      static const int kOthers[] = {1, 3, 6, 11, 16, 19, 24, 30};
      rec.message(t, static_cast<std::uint8_t>(kOthers[below(8)]), payload(below(33)));
    } else if (kind < 88) {
      rec.message(t, static_cast<std::uint8_t>(6 + 10 * below(2)), {});
    } else if (kind < 90) {
      rec.message(t, 16, payload(33 + below(223)));  // long, and with a count byte of 128 or more
    } else if (kind < 93) {
      for (int g = below(40); g >= 0; --g) rec.littleEndian(static_cast<std::uint16_t>(rng() | 1));
    } else if (kind < 95) {
      std::vector<std::uint16_t> words = payload(20);
      words[static_cast<std::size_t>(below(20))] = 0x5AA5;  // stored bytes 0x5A 0xA5: the sync value
      rec.message(t, 19, words);
    } else if (kind < 97) {
      rec.recordHeader(t, 0xA55A, static_cast<std::uint16_t>(rng() | 1)).messageHeader(6, 0);
    } else {
      rec.message(t, 17, payload(below(32)));  // a short navigation message
    }
  }
  return rec.data();
}

// A recording, a reader on it with the given block size, the run state and memory sinks.
class LoopRun {
 public:
  LoopRun(const std::vector<std::uint8_t>& recording, const RunParameters& params, std::size_t blockWords)
      : file_(std::tmpfile()), run_(params) {
    if (file_ == nullptr) throw std::runtime_error("cannot make a temporary recording");
    if (!recording.empty() && std::fwrite(recording.data(), 1, recording.size(), file_) != recording.size())
      throw std::runtime_error("cannot write the temporary recording");
    std::rewind(file_);
    reader_.emplace(file_, blockWords);
  }
  ~LoopRun() {
    reader_.reset();
    std::fclose(file_);
  }
  LoopRun(const LoopRun&) = delete;
  LoopRun& operator=(const LoopRun&) = delete;

  // The program's record loop.
  void programLoop() { runRecordLoop(run_, *reader_, out_); }

  // nextMessage for every record, then the dispatch by subaddress.
  void plainLoop() {
    BusLogReader& reader = *reader_;
    while (reader.nextMessage(run_, console)) {
      const std::int8_t sub = run_.message.subaddress;
      const int words = run_.message.payloadWords();
      if (sub != run_.params.wantedSubaddress && sub != 8) {
        reader.skipWords(words);
        continue;
      }
      if (sub == 8) {
        if (!decodeTimeMark(reader, run_, console, words)) return;
        continue;
      }
      SampleSource source = SampleSource::OtherWanted;
      if (sub == 17 || sub == 29) {
        if (!decodeNavigation(reader, run_, words)) return;
        source = SampleSource::Navigation;
      }
      if (!processSample(run_, out_, source)) return;
    }
  }

  const RunState& state() const { return run_; }
  std::int64_t irec() const { return reader_->irec(); }

  TextSink console = TextSink::memory(TextSink::LineEnd::Lf);
  TextSink coordinates = TextSink::memory(TextSink::LineEnd::CrLf);
  TextSink velocity = TextSink::memory(TextSink::LineEnd::CrLf);
  TextSink verticalTest = TextSink::memory(TextSink::LineEnd::CrLf);

 private:
  std::FILE* file_;
  RunState run_;
  std::optional<BusLogReader> reader_;
  RunOutputs out_{console, coordinates, &velocity, &verticalTest};
};

void expectSameRun(const LoopRun& program, const LoopRun& plain) {
  EXPECT_EQ(program.console.text(), plain.console.text());
  EXPECT_EQ(program.coordinates.text(), plain.coordinates.text());
  EXPECT_EQ(program.velocity.text(), plain.velocity.text());
  EXPECT_EQ(program.verticalTest.text(), plain.verticalTest.text());
  EXPECT_EQ(program.irec(), plain.irec());

  const RunState& a = program.state();
  const RunState& b = plain.state();
  const RecordHeader &ha = a.record, &hb = b.record;
  EXPECT_EQ(ha.sync1, hb.sync1);
  EXPECT_EQ(ha.sync2, hb.sync2);
  EXPECT_EQ(ha.hdr, hb.hdr);
  EXPECT_EQ(ha.dat, hb.dat);
  EXPECT_EQ(ha.yearSince2000, hb.yearSince2000);
  EXPECT_EQ(ha.month, hb.month);
  EXPECT_EQ(ha.day, hb.day);
  EXPECT_EQ(ha.hour, hb.hour);
  EXPECT_EQ(ha.minute, hb.minute);
  EXPECT_EQ(ha.second, hb.second);
  EXPECT_EQ(ha.millisecond, hb.millisecond);
  EXPECT_EQ(a.message.transmitReceive, b.message.transmitReceive);
  EXPECT_EQ(a.message.subaddress, b.message.subaddress);
  EXPECT_EQ(a.message.wordCount, b.message.wordCount);

  EXPECT_EQ(a.clock.currentTime, b.clock.currentTime);
  EXPECT_EQ(a.clock.dayOffsetHours, b.clock.dayOffsetHours);
  EXPECT_EQ(a.clock.firstDay, b.clock.firstDay);
  EXPECT_EQ(a.clock.lastOutputCurrentTime, b.clock.lastOutputCurrentTime);
  EXPECT_EQ(a.clock.firstSamplePending, b.clock.firstSamplePending);
  EXPECT_EQ(a.clock.consoleLineDue, b.clock.consoleLineDue);

  const RunStatistics &sa = a.stats, &sb = b.stats;
  EXPECT_EQ(sa.messageCount, sb.messageCount);
  EXPECT_EQ(sa.countSub6, sb.countSub6);
  EXPECT_EQ(sa.countSub8, sb.countSub8);
  EXPECT_EQ(sa.countSub16, sb.countSub16);
  EXPECT_EQ(sa.countSub17, sb.countSub17);
  EXPECT_EQ(sa.countSub29, sb.countSub29);
  EXPECT_EQ(sa.navMessageCount, sb.navMessageCount);
  EXPECT_EQ(sa.outputCount, sb.outputCount);
  EXPECT_EQ(sa.startPcTime, sb.startPcTime);
  EXPECT_EQ(sa.startPcHour, sb.startPcHour);
  EXPECT_EQ(sa.startPcMinute, sb.startPcMinute);
}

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
        plain.plainLoop();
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
    plain.plainLoop();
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
