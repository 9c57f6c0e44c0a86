// The record loop on several cores against the loop on one thread, in process: generated
// recordings with random damage, cut into chunks small enough that thousands of chunk edges fall
// inside records, inside resynchronisations and on record starts. Console, summary and the three
// files must be the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/FuzzEntries.h"
#include "support/RecordingBuilder.h"

namespace vantrix::testing {
namespace {

constexpr std::uint16_t kSync = 0xA55A;

// Damage the generator puts in, each per mille of the records (0: none).
struct Damage {
  int garbage = 0;     // 1 to 40 words of garbage before the record, at times with a stray sync word
  int syncInside = 0;  // a sync word, or a pair, in the payload
  int oddCount = 0;    // a word count other than 32 (0, short, over 32, 128 or more)
  bool cutLast = false;
  bool oddLength = false;
};

// A flight of `records` records: navigation on 17 and 29, a time mark every 50 records, other
// terminals between, PC time stamps 10 ms apart.
std::vector<std::uint8_t> flight(std::uint32_t seed, int records, const Damage& damage) {
  std::mt19937 rng(seed);
  auto chance = [&](int perMille) { return perMille > 0 && static_cast<int>(rng() % 1000) < perMille; };
  RecordingBuilder rec;
  PcStamp t;
  std::uint16_t tag = 0;
  std::int32_t gps = 36000 * 16384;
  NavWords nav;
  nav.sineLat = 780000000;
  nav.lon = 130000000;
  for (int i = 0; i < records; ++i) {
    t.millisecond += 10;
    if (t.millisecond >= 1000) {
      t.millisecond -= 1000;
      if (++t.second == 60) {
        t.second = 0;
        ++t.minute;
      }
    }
    if (chance(damage.garbage)) {
      const int n = 1 + static_cast<int>(rng() % 40);
      for (int k = 0; k < n; ++k) {
        const auto w = static_cast<std::uint16_t>(rng());
        rec.littleEndian(k == n / 2 && rng() % 2 == 0 ? kSync : (w == kSync ? 0 : w));
      }
    }
    std::uint8_t sub = 0;
    std::vector<std::uint16_t> payload;
    if (i % 50 == 0) {
      sub = 8;
      gps += rng() % 20 == 0 ? 5 * 16384 : 16384;  // now and then a gap
      payload = timeMarkWords(tag, gps);
    } else if (rng() % 4 != 0) {
      sub = rng() % 3 == 0 ? 29 : 17;
      tag = static_cast<std::uint16_t>(tag + 312);
      nav.tag = tag;
      nav.h = static_cast<std::int16_t>(400 + i % 100);
      nav.vel3 = static_cast<std::int32_t>(rng() % 2000000) - 1000000;
      nav.acc3 = static_cast<std::int16_t>(rng() % 2000);
      nav.status = rng() % 10 == 0 ? 0x0801 : 0x0080;
      payload = nav.words();
    } else {
      static constexpr std::uint8_t kOthers[] = {1, 3, 6, 11, 16, 19, 24, 30};
      sub = kOthers[rng() % 8];
      payload.assign(1 + rng() % 32, 0);
      for (auto& w : payload) w = static_cast<std::uint16_t>(rng());
    }
    if (chance(damage.syncInside)) {
      // The payload is big-endian: 0xA55A as stored reads 0x5AA5 there.
      const std::size_t at = rng() % payload.size();
      payload[at] = 0x5AA5;
      if (at + 1 < payload.size() && rng() % 2 == 0) payload[at + 1] = 0x5AA5;
    }
    if (chance(damage.oddCount)) {
      static constexpr std::size_t kCounts[] = {0, 5, 20, 33, 40, 127, 128, 200, 255};
      payload.resize(kCounts[rng() % 9], 0x1234);
    }
    rec.message(t, sub, payload);
  }
  if (damage.cutLast) rec.cut(7);
  std::vector<std::uint8_t> bytes = rec.data();
  if (damage.oddLength) bytes.push_back(0x77);
  return bytes;
}

RunParameters parameters(std::int8_t wanted, double interval, double stop, bool velocities) {
  RunParameters p;
  p.wantedSubaddress = wanted;
  p.outputInterval = interval;
  p.startTime = 0.0;
  p.stopTime = stop;
  p.velocityOutput = velocities;
  return p;
}

TEST(RecordLoopOnCores, DamagedFlightsWriteWhatOneThreadWrites) {
  const Damage kDamage[] = {
      {},                             // clean
      {30, 0, 0, false, false},       // garbage and stray sync words
      {0, 40, 0, true, false},        // sync words in payloads, last record cut
      {0, 0, 60, false, true},        // zero, short, long and big counts, odd length
      {25, 25, 25, true, true},       // everything at once
      {300, 100, 100, false, false},  // mostly damage
  };
  const RunParameters kRuns[] = {
      parameters(17, 0.0, 1e9, true), parameters(29, 1.0, 1e9, true), parameters(17, 0.05, 1e9, false),
      parameters(8, 0.0, 1e9, false), parameters(6, 0.0, 1e9, true),  // another wanted subaddress
  };
  const std::int64_t kChunkWords[] = {13, 64, 97, 271, 4096};
  std::uint32_t seed = 1;
  for (const Damage& damage : kDamage) {
    const std::vector<std::uint8_t> recording = flight(seed, 3000, damage);
    for (const RunParameters& p : kRuns) {
      for (const std::int64_t chunk : kChunkWords) {
        const int threads = 2 + static_cast<int>(seed % 3);
        EXPECT_EQ(fuzzing::sameOnCores(p, recording.data(), recording.size(), threads, chunk), "")
            << "seed " << seed << ", wanted " << int{p.wantedSubaddress} << ", interval " << p.outputInterval;
        ++seed;
      }
    }
  }
}

TEST(RecordLoopOnCores, ChunkEdgesOnRecordStartsInsideRecordsAndInsideResyncs) {
  // 48-word records: chunks of 48 words begin at record starts, of 47 inside them.
  RecordingBuilder uniform;
  PcStamp t;
  NavWords nav;
  for (int i = 0; i < 400; ++i) {
    nav.tag = static_cast<std::uint16_t>(i * 312);
    if (i % 50 == 0) {
      uniform.message(t, 8, timeMarkWords(nav.tag, (36000 + i / 50) * 16384));
    } else {
      uniform.message(t, 17, nav.words());
    }
  }
  // A resync of 700 words of garbage, with stray sync words, across many chunks.
  RecordingBuilder resync = uniform;
  for (int k = 0; k < 700; ++k)
    resync.littleEndian(k % 97 == 5 ? kSync : static_cast<std::uint16_t>(k * 7 + 1));
  for (int i = 0; i < 100; ++i) resync.message(t, 17, nav.words());
  // The run ends after a time mark: its PC time is the summary's stop time; and after a time mark
  // and a rejected header, whose day and hour join the time mark's other header fields.
  RecordingBuilder endsWithTimeMark = uniform;
  PcStamp later = t;
  later.minute = 7;
  later.day = 10;
  endsWithTimeMark.message(later, 8, timeMarkWords(1, 36100 * 16384));
  RecordingBuilder endsWithRejected = endsWithTimeMark;
  PcStamp rejectedStamp = later;
  rejectedStamp.hour = 13;
  endsWithRejected.recordHeader(rejectedStamp, 0x1111, 0x2222);
  struct Case {
    const char* name;
    const RecordingBuilder& recording;
    std::int64_t chunkWords;
    double stop;
  };
  const Case kCases[] = {
      {"edges on record starts", uniform, 48, 1e9},
      {"edges inside records", uniform, 47, 1e9},
      {"edges inside a resync", resync, 16, 1e9},
      {"edges inside a resync, larger chunks", resync, 250, 1e9},
      {"stop time in the middle of a chunk", uniform, 4096, 10.0 + 3.0 / 3600},
      {"a time mark last", endsWithTimeMark, 100, 1e9},
      {"a time mark and a rejected header last", endsWithRejected, 100, 1e9},
  };
  for (const Case& c : kCases)
    for (const int threads : {2, 4})
      EXPECT_EQ(fuzzing::sameOnCores(parameters(17, 0.0, c.stop, true), c.recording.data().data(),
                                     c.recording.data().size(), threads, c.chunkWords),
                "")
          << c.name << ", " << threads << " threads";
}

// A clean flight at 50 Hz on subaddress 17 with a time mark every second, shaped so that the
// samples a batch takes without a word (at an output interval of a second or more, nearly all)
// meet, inside a chunk, each thing that ends a batch.
struct Shape {
  int navMessages = 3000;
  int rejectedAt = -1;         // a rejected record header and garbage before this message
  int shortAt = -1;            // this message carries 20 words, merged into the words before
  int navigationModeAt = 0;    // the status says navigation mode alone from this message on
  int secondsToMidnight = -1;  // GPS time of day (and PC time) passes midnight after this long
};

std::vector<std::uint8_t> shapedFlight(const Shape& shape) {
  RecordingBuilder rec;
  const int startSecond = shape.secondsToMidnight >= 0 ? 86400 - shape.secondsToMidnight : 36000;
  PcStamp t;
  t.hour = startSecond / 3600;
  t.minute = startSecond / 60 % 60;
  t.second = startSecond % 60;
  auto advance = [&t] {
    t.millisecond += 20;
    if (t.millisecond < 1000) return;
    t.millisecond = 0;
    if (++t.second < 60) return;
    t.second = 0;
    if (++t.minute < 60) return;
    t.minute = 0;
    if (++t.hour < 24) return;
    t.hour = 0;
    ++t.day;
  };
  NavWords nav;
  nav.sineLat = 780000000;
  nav.lon = 130000000;
  std::uint16_t tag = 0;
  for (int i = 0; i < shape.navMessages; ++i) {
    advance();
    if (i % 50 == 0) {
      const std::int32_t second = (startSecond + i / 50) % 86400;
      rec.message(t, 8, timeMarkWords(tag, second * 16384));
    }
    if (i == shape.rejectedAt) {
      rec.recordHeader(t, 0x1111, 0x2222);
      for (int k = 0; k < 9; ++k) rec.littleEndian(static_cast<std::uint16_t>(0x0101 * (k + 1)));
    }
    tag = static_cast<std::uint16_t>(tag + 312);
    nav.tag = tag;
    nav.h = static_cast<std::int16_t>(300 + i % 250);
    nav.vel1 = 1000 * (i % 77);
    nav.vel3 = static_cast<std::int32_t>((i * 7919) % 200000) - 100000;
    nav.acc3 = static_cast<std::int16_t>(i % 300);
    nav.status = i >= shape.navigationModeAt ? 0x0080 : 0x0801;
    std::vector<std::uint16_t> words = nav.words();
    if (i == shape.shortAt) words.resize(20);
    rec.message(t, 17, words);
  }
  return rec.data();
}

TEST(RecordLoopOnCores, BatchesOfQuietSamplesEndWhereASampleDoesMore) {
  constexpr double kStart = 10.0;  // h: the flights begin at 10:00 but for the one over midnight
  struct Case {
    const char* name;
    Shape shape;
    double start = 0.0;
    double stop = 1e9;
  };
  const Case kCases[] = {
      {"the console line of the 30002nd navigation message", {.navMessages = 30200}},
      {"a rejected header", {.rejectedAt = 1234}},
      {"a short message", {.shortAt = 777}},
      {"the column header", {.navigationModeAt = 1500}},
      {"midnight", {.secondsToMidnight = 30}},
      {"the start time", {}, kStart + 20.5 / 3600},
      {"the stop time", {}, 0.0, kStart + 40.5 / 3600},
  };
  const RunParameters kRuns[] = {parameters(17, 1.0, 1e9, true), parameters(17, 0.5, 1e9, false),
                                 parameters(17, 0.0, 1e9, true)};
  for (const Case& c : kCases) {
    const std::vector<std::uint8_t> recording = shapedFlight(c.shape);
    for (RunParameters p : kRuns) {
      p.startTime = c.start;
      p.stopTime = c.stop;
      for (const std::int64_t chunk : {4096, 65536})
        for (const int threads : {2, 4})
          EXPECT_EQ(fuzzing::sameOnCores(p, recording.data(), recording.size(), threads, chunk), "")
              << c.name << ", interval " << p.outputInterval << ", chunks of " << chunk << ", " << threads
              << " threads";
    }
  }
}

}  // namespace
}  // namespace vantrix::testing
