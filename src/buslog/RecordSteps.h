// The steps of reading one record that both the record stream and the chunk walk of a run on
// several cores take: the same functions, so that both give the same state.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "busformat/RecordLayout.h"
#include "busformat/Scales.h"
#include "busformat/WordFunctions.h"
#include "state/RunState.h"

namespace vantrix::recordstep {

// The first messages of a run are listed on the console, one line each.
constexpr std::int64_t kListedMessages = 19;
// The run's first day follows the record headers until this many messages of subaddress 17, or
// this many of 29, have been counted.
constexpr std::int64_t kMessagesThatFixTheFirstDay = 5;
// One console sample line per this many navigation messages (the second, then every 30000th).
constexpr std::int64_t kConsoleLinePeriod = 30000;

// Every message that will be listed has been: the next message counted is not listed.
inline bool listingDone(const RunStatistics& stats) { return stats.messageCount >= kListedMessages; }

// The first day no longer follows the record headers (the counts only grow, so it stays fixed).
inline bool firstDayFixed(const RunStatistics& stats) {
  return stats.countSub17 >= kMessagesThatFixTheFirstDay || stats.countSub29 >= kMessagesThatFixTheFirstDay;
}

inline void decodeRecordHeader(const StoredWord* w, RecordHeader& h) {
  using namespace recordword;
  h.sync1 = littleEndianSigned(w[kSync1]);
  h.sync2 = littleEndianSigned(w[kSync2]);
  h.hdr = static_cast<std::int32_t>(std::uint32_t{littleEndian(w[kHdrLow])} |
                                    (std::uint32_t{littleEndian(w[kHdrHigh])} << 16));
  h.dat = littleEndianSigned(w[kDat]);
  split(w[kYearMonth], h.yearSince2000, h.month);
  split(w[kDayHour], h.day, h.hour);
  split(w[kMinuteSecond], h.minute, h.second);
  h.millisecond = littleEndianSigned(w[kMillisecond]);
}

// 24 h for each day since the run's first day.
inline double dayOffsetHours(std::int8_t day, std::int32_t firstDay) {
  return static_cast<double>((static_cast<std::int32_t>(day) - firstDay) * scale::kHoursPerDay);
}

// An accepted record header at `w`: its fields, the day offset and the PC time
// (docs/processing.md, "Reading one message"). Inlined: it runs for every dispatched message.
[[gnu::always_inline]] inline void takeRecordHeader(RunState& run, const StoredWord* w) {
  RecordHeader& h = run.record;
  decodeRecordHeader(w, h);
  RunClock& clock = run.clock;
  clock.dayOffsetHours = dayOffsetHours(h.day, clock.firstDay);
  double pcTime = clock.dayOffsetHours + h.hour + h.minute * scale::kHoursPerMinute +
                  h.second * scale::kHoursPerSecond + h.millisecond * scale::kHoursPerMillisecond;
  if (pcTime > kLatestRunHour) pcTime -= scale::kHoursPerDay;
  clock.currentTime = pcTime;
}

// The message header at `m`.
inline void takeMessageHeader(MessageHeader& msg, const StoredWord* m) {
  msg.transmitReceive = m[messageword::kTransmitFlag].b2 == kTransmitted ? 'T' : 'R';
  split(m[messageword::kSubaddressAndCount], msg.subaddress, msg.wordCount);
}

// The subaddresses the summary counts, each in the field named after it.
inline void countMessage(RunStatistics& stats, std::int8_t subaddress) {
  ++stats.messageCount;
  switch (subaddress) {
    case 6: ++stats.countSub6; break;
    case 8: ++stats.countSub8; break;
    case 16: ++stats.countSub16; break;
    case 17: ++stats.countSub17; break;
    case 29: ++stats.countSub29; break;
    default: break;
  }
}

// Computed before the decoder counts the message at hand, so among navigation messages it holds
// for the 2nd, the 30002nd, and so on.
inline bool consoleLineDue(const RunStatistics& stats) {
  return stats.navMessageCount % kConsoleLinePeriod == 1;
}

inline bool isSync(const StoredWord* w) {
  static_assert(recordword::kSync2 == recordword::kSync1 + 1);
  // Both sync words at once: their four bytes against the four a good header begins with.
  constexpr auto kSyncPair =
      std::bit_cast<std::uint32_t>(std::array<StoredWord, 2>{kSyncStored, kSyncStored});
  std::uint32_t first;
  std::memcpy(&first, w + recordword::kSync1, sizeof first);
  return first == kSyncPair;
}

// Time marks and the wanted subaddress go to the dispatch; every other message is passed over.
inline bool goesToDispatch(std::int8_t subaddress, std::int8_t wanted) {
  return subaddress == kTimeMarkSubaddress || subaddress == wanted;
}

}  // namespace vantrix::recordstep
