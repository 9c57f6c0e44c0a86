// Reading generated recordings back in the tests of vantrix-synth: records found by their sync
// words, headers and payloads decoded with the word functions and the message scales.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "busformat/WordFunctions.h"

namespace vantrix::synth::testing {

inline constexpr std::uint16_t kSync = 0xA55A;
inline constexpr double kTagStep = 2.097152 / 32767;
inline constexpr double kVelStep = 2496.921630859375 / 2147483647;
inline constexpr double kAngleStep = 180.0 / 32767;
inline constexpr double kAccStep = 312.1060598573089 / 32767;
inline constexpr double kSinLatStep = 2.0 / 2147483647;
inline constexpr double kLonStep = 180.0 / 2147483647;
inline constexpr double kHeightStep = 1.2192000150680542;
inline constexpr double kGpsStep = 131072.0 / 2147483647;
inline constexpr double kDegPerRad = 57.29577951309679;

struct Record {
  std::size_t firstWord = 0;  // 0-based word index of the first sync word
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  std::uint32_t sequence = 0;
  std::uint16_t commandWord = 0;
  bool transmit = false;
  int subaddress = 0;
  int wordCount = 0;                // the stored byte, unsigned
  std::vector<StoredWord> payload;  // shorter than wordCount when the recording ends inside it

  double pcSecondsOfDay() const { return hour * 3600.0 + minute * 60.0 + second + millisecond * 0.001; }
  bool complete() const { return static_cast<int>(payload.size()) == wordCount; }
};

struct Walk {
  std::vector<Record> records;
  std::size_t skippedWords = 0;   // words between records that start no record
  std::size_t trailingWords = 0;  // words after the last record too few for a header
};

inline std::vector<StoredWord> toWords(const std::vector<std::uint8_t>& bytes) {
  std::vector<StoredWord> words((bytes.size() + 1) / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 2 == 0)
      words[i / 2].b1 = bytes[i];
    else
      words[i / 2].b2 = bytes[i];
  }
  return words;
}

// Walks the records one after the other, skipping single words until two sync words start the
// next one. The stored word count is taken as unsigned.
inline Walk walk(const std::vector<std::uint8_t>& bytes) {
  const std::vector<StoredWord> w = toWords(bytes);
  Walk out;
  std::size_t pos = 0;
  while (pos + 16 <= w.size()) {
    if (littleEndian(w[pos]) != kSync || littleEndian(w[pos + 1]) != kSync) {
      ++out.skippedWords;
      ++pos;
      continue;
    }
    Record r;
    r.firstWord = pos;
    r.sequence = littleEndian(w[pos + 4]) | (std::uint32_t{littleEndian(w[pos + 5])} << 16);
    r.commandWord = littleEndian(w[pos + 7]);
    r.year = 2000 + w[pos + 8].b1;
    r.month = w[pos + 8].b2;
    r.day = w[pos + 9].b1;
    r.hour = w[pos + 9].b2;
    r.minute = w[pos + 10].b1;
    r.second = w[pos + 10].b2;
    r.millisecond = littleEndian(w[pos + 11]);
    r.transmit = w[pos + 12].b2 == 1;
    r.subaddress = w[pos + 13].b1;
    r.wordCount = w[pos + 13].b2;
    const std::size_t start = pos + 16;
    const std::size_t end = std::min(w.size(), start + static_cast<std::size_t>(r.wordCount));
    r.payload.assign(w.begin() + static_cast<std::ptrdiff_t>(start),
                     w.begin() + static_cast<std::ptrdiff_t>(end));
    pos = start + static_cast<std::size_t>(r.wordCount);
    out.records.push_back(std::move(r));
  }
  if (pos < w.size()) out.trailingWords = w.size() - pos;
  return out;
}

// Payload word n (1-based).
inline StoredWord word(const Record& r, int n) { return r.payload.at(static_cast<std::size_t>(n - 1)); }

struct Nav {
  int mode = 0, tag = 0, fom = 0, status = 0;
  double velNorth = 0, velEast = 0, velUp = 0, track = 0, roll = 0, pitch = 0, heading = 0;
  double accNorth = 0, accEast = 0, accUp = 0, lat = 0, lon = 0, height = 0;
};

inline Nav decodeNav(const Record& r) {
  const auto l = [&](int n) { return static_cast<double>(long32(word(r, n), word(r, n + 1))); };
  const auto s = [&](int n) { return static_cast<double>(iswap(word(r, n))); };
  Nav n;
  n.mode = iswap(word(r, 1));
  n.tag = iswap256(word(r, 2));
  n.velNorth = l(3) * kVelStep;
  n.velEast = l(5) * kVelStep;
  n.velUp = l(7) * kVelStep;
  n.track = s(9) * kAngleStep;
  n.roll = s(10) * kAngleStep;
  n.pitch = s(11) * kAngleStep;
  n.heading = s(12) * kAngleStep;
  n.accNorth = s(14) * kAccStep;
  n.accEast = s(15) * kAccStep;
  n.accUp = s(16) * kAccStep;
  n.lat = std::asin(l(21) * kSinLatStep) * kDegPerRad;
  n.lon = l(23) * kLonStep;
  n.height = s(25) * kHeightStep;
  n.fom = iswap(word(r, 26));
  n.status = iswap(word(r, 29));
  return n;
}

struct TimeMark {
  int tag = 0;
  double gpsTimeOfDay = 0;
};

inline TimeMark decodeTimeMark(const Record& r) {
  return {iswap256(word(r, 2)), long32(word(r, 19), word(r, 20)) * kGpsStep};
}

inline bool isNav(const Record& r) { return r.subaddress == 17 || r.subaddress == 29; }

// A navigation message placed on GPS time by the latest time mark before it: the time-tag
// counter runs 65536 steps per wrap.
struct PlacedNav {
  const Record* record = nullptr;
  Nav nav;
  double gpsSeconds = 0;  // since midnight at the start date, continuous across midnight
};

inline std::vector<PlacedNav> placeNavigation(const Walk& w) {
  std::vector<PlacedNav> out;
  bool haveMark = false;
  TimeMark mark;
  double markPc = 0;
  double days = 0;
  double prevTod = -1;
  for (const Record& r : w.records) {
    if (!r.complete()) continue;
    if (r.subaddress == 8 && r.wordCount >= 20) {
      mark = decodeTimeMark(r);
      if (mark.gpsTimeOfDay < prevTod - 43200) days += 86400;
      prevTod = mark.gpsTimeOfDay;
      markPc = r.pcSecondsOfDay();
      haveMark = true;
    } else if (isNav(r) && r.wordCount == 32 && haveMark) {
      const int steps = (iswap256(word(r, 2)) - mark.tag + 65536) % 65536;
      // A time mark more than one wrap old (a GPS outage) cannot place the sample.
      if (std::fmod(r.pcSecondsOfDay() - markPc + 86400.0, 86400.0) > 3.0) continue;
      const double sinceMark = steps * kTagStep;
      out.push_back({&r, decodeNav(r), days + mark.gpsTimeOfDay + sinceMark});
    }
  }
  return out;
}

}  // namespace vantrix::synth::testing
