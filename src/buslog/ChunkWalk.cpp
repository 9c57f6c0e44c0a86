#include "buslog/ChunkWalk.h"

#include <cstring>

#include "busformat/RecordLayout.h"
#include "buslog/RecordSteps.h"

namespace vantrix {
namespace {

constexpr std::int64_t kHeaderWords = kRecordHeaderWords + kMessageHeaderWords;

void count(PassedCounts& c, std::int8_t subaddress) {
  ++c.all;
  switch (subaddress) {
    case 6: ++c.sub6; break;
    case 16: ++c.sub16; break;
    case 17: ++c.sub17; break;
    case 29: ++c.sub29; break;
    default: break;
  }
}

}  // namespace

std::int64_t findSyncWord(const ChunkWalk& walk, std::int64_t from, std::int64_t until) {
  if (until > walk.available) until = walk.available;
  if (from >= until) return -1;
  // The sync word's first byte at a word's first byte, as the record stream looks for it.
  const auto* bytes = reinterpret_cast<const unsigned char*>(walk.at(from));
  const auto* end = reinterpret_cast<const unsigned char*>(walk.at(until));
  const unsigned char* p = bytes;
  while (p < end) {
    const void* hit = std::memchr(p, kSyncStored.b1, static_cast<std::size_t>(end - p));
    if (hit == nullptr) return -1;
    const auto* h = static_cast<const unsigned char*>(hit);
    const auto at = static_cast<std::size_t>(h - bytes);
    if (at % kBytesPerWord == 0 && h[1] == kSyncStored.b2)
      return from + static_cast<std::int64_t>(at / kBytesPerWord);
    p = h + 1;
  }
  return -1;
}

namespace {

// From record `position` on: the chain, its events, the tail and the exit.
void walkFrom(ChunkWalk& walk, std::int64_t position, std::int8_t wanted) {
  PassedCounts passed;
  std::int64_t lastPassed = -1;
  std::int64_t p = position;
  const std::int64_t end = walk.end;
  const std::int64_t available = walk.available;
  auto leave = [&](ChunkExit::Kind kind, std::int64_t at) {
    walk.tailPassed = passed;
    walk.tailLastPassed = lastPassed;
    walk.exit = ChunkExit{kind, at, kind == ChunkExit::AtRecord && at < walk.end};
  };
  auto note = [&](std::int64_t at, bool rejected) {
    walk.events.push_back(ChunkEvent{at, lastPassed, passed, rejected});
    passed = PassedCounts{};
    lastPassed = -1;
  };
  for (;;) {
    if (p >= end) return leave(ChunkExit::AtRecord, p);
    // Only a chunk whose read ended early (the end of the recording, a failed read) can lack the
    // words of a record that starts in it; such a record is left to the record stream.
    if (p + kRecordHeaderWords > available) return leave(ChunkExit::AtRecord, p);
    const StoredWord* w = walk.at(p);
    if (!recordstep::isSync(w)) {
      const std::int64_t from = p + kRecordHeaderWords;
      const std::int64_t found = findSyncWord(walk, from, end);
      if (found >= 0) {
        note(p, true);
        p = found;
        continue;
      }
      if (available < end) return leave(ChunkExit::AtRecord, p);  // the scan meets the end
      note(p, true);
      return leave(ChunkExit::Scanning, from > end ? from : end);
    }
    if (p + kHeaderWords > available) return leave(ChunkExit::AtRecord, p);
    const StoredWord subaddressAndCount = w[kRecordHeaderWords + messageword::kSubaddressAndCount];
    const auto subaddress = static_cast<std::int8_t>(subaddressAndCount.b1);
    const std::int64_t payload = subaddressAndCount.b2;  // as unsigned, as payloadWords() takes it
    if (recordstep::goesToDispatch(subaddress, wanted)) {
      const bool decoded = subaddress == kTimeMarkSubaddress || subaddress == kNavigationSubaddress17 ||
                           subaddress == kNavigationSubaddress29;
      if (decoded && p + kHeaderWords + payload > available) return leave(ChunkExit::AtRecord, p);
      note(p, false);
      // Another wanted subaddress: its payload is not consumed.
      p += decoded ? kHeaderWords + payload : kHeaderWords;
      continue;
    }
    count(passed, subaddress);
    lastPassed = p;
    p += kHeaderWords + payload;
  }
}

}  // namespace

void walkChunk(ChunkWalk& walk, std::int8_t wanted) {
  walk.events.clear();
  walk.samples.clear();
  walk.tailPassed = PassedCounts{};
  walk.tailLastPassed = -1;
  walk.firstSync = findSyncWord(walk, walk.start, walk.end);
  walk.chainStart = -1;
  for (std::int64_t s = walk.firstSync; s >= 0; s = findSyncWord(walk, s + 1, walk.end)) {
    if (s + 1 < walk.available && *walk.at(s + 1) == kSyncStored) {
      walk.chainStart = s;
      break;
    }
  }
  if (walk.chainStart < 0) {
    walk.exit = ChunkExit{ChunkExit::AtRecord, walk.end, false};
    return;
  }
  walkFrom(walk, walk.chainStart, wanted);
}

}  // namespace vantrix
