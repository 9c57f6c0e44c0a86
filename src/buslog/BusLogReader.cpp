#include "buslog/BusLogReader.h"

#include <cstring>

#include "state/RunState.h"
#include "text/LineLayout.h"

namespace vantrix {
namespace {

const LineLayout& dateLine() {
  static const LineLayout layout =
      LineLayout::parse(R"(" hdr date: ", I4, I3, I3, " firstday", I3, ", wanted subadr:", I3)");
  return layout;
}

const LineLayout& listingLine() {
  static const LineLayout layout = LineLayout::parse(
      R"(" hdr", I8, " dat", I8, " time ", I3, I3, I3, ".", I3, " sub ", A1, I3, " len ", I2, " rec ", I8)");
  return layout;
}

void decodeRecordHeader(const StoredWord* w, RecordHeader& h) {
  h.sync1 = littleEndianSigned(w[0]);
  h.sync2 = littleEndianSigned(w[1]);
  h.hdr = static_cast<std::int32_t>(std::uint32_t{littleEndian(w[4])} |
                                    (std::uint32_t{littleEndian(w[5])} << 16));
  h.dat = littleEndianSigned(w[7]);
  split(w[8], h.yearSince2000, h.month);
  split(w[9], h.day, h.hour);
  split(w[10], h.minute, h.second);
  h.millisecond = littleEndianSigned(w[11]);
}

// Steps 4 and 5 for an accepted record header at `w`: its fields, the day offset and the PC time.
void takeRecordHeader(RunState& run, const StoredWord* w) {
  RecordHeader& h = run.record;
  decodeRecordHeader(w, h);
  RunClock& clock = run.clock;
  clock.dayOffsetHours = static_cast<double>((static_cast<std::int32_t>(h.day) - clock.firstDay) * 24);
  double pcTime = clock.dayOffsetHours + h.hour + h.minute * 0.016666666666666666 +
                  h.second * 0.0002777777777777778 + h.millisecond * 2.7777778655035945e-07;
  if (pcTime > 36) pcTime -= 24;
  clock.currentTime = pcTime;
}

// Step 8: the message header at `m`.
void takeMessageHeader(MessageHeader& msg, const StoredWord* m) {
  msg.transmitReceive = m[0].b2 == 1 ? 'T' : 'R';
  split(m[1], msg.subaddress, msg.wordCount);
}

// Step 9.
void countMessage(RunStatistics& stats, std::int8_t subaddress) {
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

// Step 10.
bool consoleLineDue(const RunStatistics& stats) { return stats.navMessageCount % 30000 == 1; }

}  // namespace

BusLogReader::BusLogReader(std::FILE* file, std::size_t blockWords, Reading reading)
    : blocks_(file, (blockWords > 0 ? blockWords : 1) * sizeof(StoredWord), reading == Reading::Ahead),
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
    blockWords_ = fill.error != 0 ? fill.bytes / 2 : (fill.bytes + 1) / 2;
    if (fill.bytes < static_cast<std::size_t>(capacityWords_) * sizeof(StoredWord)) {
      endIndex_ = blockStart_ + static_cast<std::int64_t>(blockWords_);
      if (fill.error != 0)
        pendingFailure_ = ReadFailure{fill.error, blockStart_ * 2 + static_cast<std::int64_t>(fill.bytes)};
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
      const unsigned char* end = bytes + blockWords_ * 2;
      const unsigned char* p = bytes + offset * 2;
      while (p < end) {
        const void* hit = std::memchr(p, kSyncStored.b1, static_cast<std::size_t>(end - p));
        if (hit == nullptr) break;
        const auto* h = static_cast<const unsigned char*>(hit);
        const std::size_t at = static_cast<std::size_t>(h - bytes);
        if (at % 2 == 0 && h[1] == kSyncStored.b2) {
          irec_ = blockStart_ + static_cast<std::int64_t>(at / 2) + 1;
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
    split(w[9], run.record.day, run.record.hour);
    if (stats.countSub17 < 5 && stats.countSub29 < 5) clock.firstDay = run.record.day;
    if (littleEndian(w[0]) == kSyncWord && littleEndian(w[1]) == kSyncWord) break;

    writeList(console, {"*** rechdr not ok, irec=", irec_, ", hdr=", littleEndianSigned(w[0]),
                        littleEndianSigned(w[1])});
    run.record.sync1 = littleEndianSigned(w[0]);
    run.record.sync2 = littleEndianSigned(w[1]);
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
    writeLayout(
        console, dateLine(),
        {std::int32_t{2000 + h.yearSince2000}, h.month, h.day, clock.firstDay, run.params.wantedSubaddress});
  }

  const StoredWord* m = w == copy ? nullptr : nextWordsInBlock(kMessageHeaderWords);
  if (m == nullptr) {
    if (!readWords(copy + kRecordHeaderWords, kMessageHeaderWords)) return false;
    m = copy + kRecordHeaderWords;
  }
  MessageHeader& msg = run.message;
  takeMessageHeader(msg, m);
  countMessage(stats, msg.subaddress);
  clock.consoleLineDue = consoleLineDue(stats);
  if (stats.messageCount < 20) {
    const char tr[1] = {msg.transmitReceive};
    writeLayout(console, listingLine(),
                {h.hdr, h.dat, h.hour, h.minute, h.second, h.millisecond, std::string_view(tr, 1),
                 msg.subaddress, msg.wordCount, irec_});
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
    if (littleEndian(w[0]) != kSyncWord || littleEndian(w[1]) != kSyncWord) break;
    const StoredWord* m = w + kRecordHeaderWords;
    const auto subaddress = static_cast<std::int8_t>(m[1].b1);
    countMessage(run.stats, subaddress);
    if (subaddress == 8 || subaddress == wanted) {
      irec_ = next + kHeaderWords;
      takeRecordHeader(run, w);
      takeMessageHeader(run.message, m);
      run.clock.consoleLineDue = consoleLineDue(run.stats);
      return true;
    }
    passed = w;
    next += kHeaderWords + m[1].b2;  // the count byte as unsigned, as payloadWords() takes it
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

bool BusLogReader::nextMessageToDispatch(RunState& run, TextSink& console) {
  const RunStatistics& stats = run.stats;
  const std::int8_t wanted = run.params.wantedSubaddress;
  for (;;) {
    // Past the start of the run (no date line, no listing, the first day fixed), most records are
    // handled in place in the block; the others take the general path.
    const bool started = !run.clock.firstSamplePending && stats.messageCount >= 19 &&
                         (stats.countSub17 >= 5 || stats.countSub29 >= 5);
    if (started && nextMessageInBlock(run)) return true;
    if (!nextMessage(run, console)) return false;
    const std::int8_t subaddress = run.message.subaddress;
    if (subaddress == 8 || subaddress == wanted) return true;
    skipWords(run.message.payloadWords());
  }
}

}  // namespace vantrix
