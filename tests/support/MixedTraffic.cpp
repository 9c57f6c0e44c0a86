/*
 * Builds a synthetic recording in memory, drawing its random values from one generator started
 * with the seed. Each pass of the loop moves the PC stamp and the unit's time tag forward, then a
 * draw from 0 to 99 picks what is appended: navigation, a time mark, other traffic or damage.
 * Navigation words, stamp, tag and GPS time outlive the pass, so later records continue from
 * earlier ones. Adding or reordering a draw changes what follows for a given seed.
 */
#include "support/MixedTraffic.h"

#include <random>

#include "support/RecordingBuilder.h"

namespace vantrix::testing {

std::vector<std::uint8_t> mixedTraffic(std::uint32_t seed, int records) {
  std::mt19937 rng(seed);
  auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto word = [&] { return static_cast<std::int16_t>(static_cast<std::uint16_t>(rng())); };
  RecordingBuilder rec;
  PcStamp t;
  t.hour = 10;
  NavWords nav;
  nav.status = 0x0080;
  // 36000 s at 16384 steps per second is 10:00, which agrees with the PC stamp's starting hour.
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
    // Steps of 160 to 162 wrap the 16-bit tag after roughly 407 records, so a tag smaller than the
    // one before turns up regularly.
    tag = static_cast<std::uint16_t>(tag + 160 + below(3));  // about 10 ms of the unit's clock
    const int kind = below(100);
    if (kind < 35) {
      nav.tag = tag;
      nav.h = static_cast<std::int16_t>(400 + i % 50);
      nav.vel1 = static_cast<std::int32_t>(rng());
      nav.vel2 = static_cast<std::int32_t>(rng());
      nav.vel3 = static_cast<std::int32_t>(rng());
      nav.lon = static_cast<std::int32_t>(rng());
      // Mostly a sine within +-1 (2^30 steps), now and then one beyond.
      nav.sineLat = below(8) == 0 ? static_cast<std::int32_t>(rng()) : static_cast<std::int32_t>(rng()) / 2;
      nav.ang9 = word();
      nav.roll = word();
      nav.pitch = word();
      nav.hdg = word();
      nav.acc1 = word();
      nav.acc2 = word();
      nav.acc3 = word();
      nav.mode = static_cast<std::uint16_t>(below(5));
      nav.fom = static_cast<std::uint16_t>(rng());
      nav.status = below(20) == 0 ? static_cast<std::uint16_t>(rng()) : 0x0080;
      rec.message(t, 17, nav.words());
    } else if (kind < 50) {
      nav.tag = tag;
      // Only the tag is fresh; the other fields repeat the last full subaddress 17 message, or the
      // starting values if none came yet.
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
      // Writes 1 to 40 words. The set low bit keeps each from equalling the even sync word 0xA55A.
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

}  // namespace vantrix::testing
