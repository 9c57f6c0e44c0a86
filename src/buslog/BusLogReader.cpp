#include "buslog/BusLogReader.h"

#include <cstdint>
#include <cstring>

#include "buslog/RecordSteps.h"
#include "lines/ConsoleLines.h"
#include "state/RunState.h"
#include "text/DescribedLine.h"
#include "text/LineLayout.h"

namespace vantrix {
namespace {

const ParsedLine<lines::kHeaderDateLine> kDateLine;
const ParsedLine<lines::kListingLine> kListingLine;

using namespace recordstep;

// The walk from record to record is a chain of loads, each address taken from the record
// before: asking for the bytes some records ahead keeps that chain out of the memory's latency,
// which the hardware's own prefetching (it sees only the addresses already asked for) does not
// hide for blocks another core has just written. A record is a little longer than a cache line
// on average, so each asks for two lines. A prefetch never faults, so the address may lie past
// the block.
void prefetchAhead(const StoredWord* w) {
  constexpr std::uintptr_t kPrefetchBytes = 2048;
  constexpr std::uintptr_t kCacheLineBytes = 64;
  const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(w) + kPrefetchBytes;
  __builtin_prefetch(reinterpret_cast<const void*>(ahead));
  __builtin_prefetch(reinterpret_cast<const void*>(ahead + kCacheLineBytes));
}

}  // namespace

BusLogReader::BusLogReader(std::FILE* file, std::size_t blockWords, Reading reading)
    : blocks_(file, (blockWords > 0 ? blockWords : 1) * kBytesPerWord, reading == Reading::Ahead),
      capacityWords_(static_cast<std::int64_t>(blockWords > 0 ? blockWords : 1)) {}

BusLogReader::~BusLogReader() = default;

bool BusLogReader::loadBlock(std::int64_t index) {
  if (endIndex_ < 0 || index < endIndex_) {
    const RecordingBlock got = blocks_.block(index / capacityWords_);
    const BlockFill& fill = got.fill;
    block_ = reinterpret_cast<const StoredWord*>(got.data);
    blockStart_ = got.index * capacityWords_;
    // After a failed read the half of a word that came is not used; at the end of the recording
    // it is the last word, its second byte 0.
    blockWords_ = fill.error != 0 ? fill.bytes / kBytesPerWord : (fill.bytes + 1) / kBytesPerWord;
    if (fill.bytes < static_cast<std::size_t>(capacityWords_) * kBytesPerWord) {
      endIndex_ = blockStart_ + static_cast<std::int64_t>(blockWords_);
      if (fill.error != 0)
        pendingFailure_ =
            ReadFailure{fill.error, blockStart_ * kBytesPerWord + static_cast<std::int64_t>(fill.bytes)};
    }
    if (index >= blockStart_ && index < blockStart_ + static_cast<std::int64_t>(blockWords_)) return true;
  }
  if (pendingFailure_) failure_ = pendingFailure_;  // the word asked for could not be read
  return false;
}

bool BusLogReader::readWordSlow(StoredWord& word) {
  if (!loadBlock(irec_ - 1)) return false;
  word = block_[irec_ - 1 - blockStart_];
  return true;
}

bool BusLogReader::readWordsSlow(StoredWord* words, int count) {
  for (int i = 0; i < count; ++i)
    if (!readWord(words[i])) return false;
  return true;
}

bool BusLogReader::scanForSync() {
  for (;;) {
    const std::uint64_t offset = static_cast<std::uint64_t>(irec_ - blockStart_);
    if (offset < blockWords_) {
      // Look for the sync word's first byte at a word's first byte.
      const auto* bytes = reinterpret_cast<const unsigned char*>(block_);
      const unsigned char* end = bytes + blockWords_ * kBytesPerWord;
      const unsigned char* p = bytes + offset * kBytesPerWord;
      while (p < end) {
        const void* hit = std::memchr(p, kSyncStored.b1, static_cast<std::size_t>(end - p));
        if (hit == nullptr) break;
        const auto* h = static_cast<const unsigned char*>(hit);
        const std::size_t at = static_cast<std::size_t>(h - bytes);
        if (at % kBytesPerWord == 0 && h[1] == kSyncStored.b2) {
          irec_ = blockStart_ + static_cast<std::int64_t>(at / kBytesPerWord) + 1;
          return true;
        }
        p = h + 1;
      }
      irec_ = blockStart_ + static_cast<std::int64_t>(blockWords_);
    }
    StoredWord w;
    if (!readWord(w)) return false;  // loads the block holding the next word
    if (w == kSyncStored) return true;
  }
}

bool BusLogReader::nextMessage(RunState& run, TextSink& console) {
  RunClock& clock = run.clock;
  RunStatistics& stats = run.stats;
  StoredWord copy[kRecordHeaderWords + kMessageHeaderWords];
  const StoredWord* w;
  for (;;) {
    // The record header and, usually, the message header lie in the block at hand.
    w = nextWordsInBlock(kRecordHeaderWords);
    if (w == nullptr) {
      if (!readWords(copy, kRecordHeaderWords)) return false;
      w = copy;
    }
    // Day and hour, and with them the run's first day, are taken before the sync check.
    split(w[recordword::kDayHour], run.record.day, run.record.hour);
    if (!firstDayFixed(stats)) clock.firstDay = run.record.day;
    if (isSync(w)) break;

    // rechdr: the record header.
    const std::int16_t sync1 = littleEndianSigned(w[recordword::kSync1]);
    const std::int16_t sync2 = littleEndianSigned(w[recordword::kSync2]);
    writeList(console, {lines::kRejectionText, irec_, lines::kRejectionSyncText, sync1, sync2});
    run.record.sync1 = sync1;
    run.record.sync2 = sync2;
    if (!scanForSync()) return false;
    --irec_;  // the next record header begins with the sync word found
  }

  takeRecordHeader(run, w);
  const RecordHeader& h = run.record;
  if (clock.firstSamplePending) {
    stats.startPcHour = h.hour;
    stats.startPcMinute = h.minute;
    stats.startPcTime = clock.currentTime;
    clock.lastOutputCurrentTime = clock.currentTime;
    kDateLine.write(console, std::int32_t{kYearBase + h.yearSince2000}, h.month, h.day, clock.firstDay,
                    run.params.wantedSubaddress);
  }

  const StoredWord* m = w == copy ? nullptr : nextWordsInBlock(kMessageHeaderWords);
  if (m == nullptr) {
    if (!readWords(copy + kRecordHeaderWords, kMessageHeaderWords)) return false;
    m = copy + kRecordHeaderWords;
  }
  MessageHeader& msg = run.message;
  takeMessageHeader(msg, m);
  const bool listed = !listingDone(stats);
  countMessage(stats, msg.subaddress);
  clock.consoleLineDue = consoleLineDue(stats);
  if (listed) {
    const char tr[1] = {msg.transmitReceive};
    kListingLine.write(console, h.hdr, h.dat, h.hour, h.minute, h.second, h.millisecond,
                       std::string_view(tr, 1), msg.subaddress, msg.wordCount, irec_);
  }
  return true;
}

bool BusLogReader::nextMessageInBlock(RunState& run) {
  constexpr int kHeaderWords = kRecordHeaderWords + kMessageHeaderWords;
  const std::int8_t wanted = run.params.wantedSubaddress;
  const StoredWord* const block = block_;
  const std::int64_t blockStart = blockStart_;
  const std::uint64_t blockWords = blockWords_;
  std::int64_t next = irec_;           // index (from 0) of the next record's first word
  const StoredWord* passed = nullptr;  // the last record passed over
  while (static_cast<std::uint64_t>(next - blockStart) + kHeaderWords <= blockWords) {
    const StoredWord* w = block + (next - blockStart);
    prefetchAhead(w);
    if (!isSync(w)) break;
    const StoredWord* m = w + kRecordHeaderWords;
    const StoredWord subaddressAndCount = m[messageword::kSubaddressAndCount];
    const auto subaddress = static_cast<std::int8_t>(subaddressAndCount.b1);
    countMessage(run.stats, subaddress);
    if (goesToDispatch(subaddress, wanted)) {
      irec_ = next + kHeaderWords;
      takeRecordHeader(run, w);
      takeMessageHeader(run.message, m);
      run.clock.consoleLineDue = consoleLineDue(run.stats);
      return true;
    }
    passed = w;
    next += kHeaderWords + subaddressAndCount.b2;  // the count byte as unsigned, as payloadWords() takes it
  }
  // Stopped before a record that needs the general path: the state is that after the last
  // record passed over (nextMessage, then skipWords).
  if (passed != nullptr) {
    irec_ = next;
    takeRecordHeader(run, passed);
    takeMessageHeader(run.message, passed + kRecordHeaderWords);
    run.clock.consoleLineDue = consoleLineDue(run.stats);
  }
  return false;
}

bool BusLogReader::nextMessageToDispatchByRecords(RunState& run, TextSink& console) {
  const RunStatistics& stats = run.stats;
  const std::int8_t wanted = run.params.wantedSubaddress;
  // When the run was started already, the caller has just tried the block.
  for (bool triedInBlock = started_;; triedInBlock = false) {
    started_ = !run.clock.firstSamplePending && listingDone(stats) && firstDayFixed(stats);
    if (started_ && !triedInBlock && nextMessageInBlock(run)) return true;
    if (!nextMessage(run, console)) return false;
    if (goesToDispatch(run.message.subaddress, wanted)) return true;
    skipWords(run.message.payloadWords());
  }
}

}  // namespace vantrix
