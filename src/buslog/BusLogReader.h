// Word-by-word access to the recording, and the record stream built on it: the first stage of a
// run. Writes the record and message headers, the clock and the message counters of the run state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "busformat/RecordLayout.h"
#include "busformat/WordFunctions.h"
#include "buslog/RecordingBlocks.h"

namespace vantrix {

struct RunState;
class TextSink;

class BusLogReader {
 public:
  static constexpr std::size_t kDefaultBlockWords = std::size_t{1} << 19;  // 1 MiB per read

  // How the blocks are read: ahead of the main thread by the helper thread when the recording is
  // a regular file, or always on the main thread. The words, the end and a failed read are the
  // same either way.
  enum class Reading { Ahead, OnThisThread };

  // A read of the recording that failed: the system's errno, and the byte offset at which the
  // read failed.
  struct ReadFailure {
    int error = 0;
    std::int64_t byte = 0;
  };

  // Reads the recording from `file` (open for binary reading, with nothing buffered) from its first
  // word, `blockWords` words (at least 1) at a time; the reader does not close it. Only the tests
  // and the fuzzer choose a block size, to put block boundaries into small recordings.
  explicit BusLogReader(std::FILE* file, std::size_t blockWords = kDefaultBlockWords,
                        Reading reading = Reading::Ahead);
  // Stops the helper thread, if any, before the caller closes the file.
  ~BusLogReader();
  BusLogReader(const BusLogReader&) = delete;
  BusLogReader& operator=(const BusLogReader&) = delete;

  // Ends the reading ahead: the helper thread, if any, is stopped and waited for. Words asked for
  // afterwards are read on this thread (the block at hand was the thread's, and is let go).
  void stopReading() {
    blocks_.stopThread();
    block_ = nullptr;
    blockWords_ = 0;
  }
  bool readingAhead() const { return blocks_.threadRunning(); }

  // Set once a word was asked for at or past a place where reading the recording failed: the
  // recording has not ended there, it could not be read. Until then (and when the failure lies
  // beyond the words the run needed) empty.
  const std::optional<ReadFailure>& readFailure() const { return failure_; }

  // How far into the recording the run is: the bytes of the words read or skipped so far.
  std::uint64_t bytesConsumed() const {
    return irec_ > 0 ? static_cast<std::uint64_t>(irec_) * kBytesPerWord : 0;
  }

  // irec: the number of the last word of the recording read or skipped to (words are numbered from
  // 1; 0 before the first read).
  std::int64_t irec() const { return irec_; }

  // Adds 1 to irec and reads word irec. False at the end of the recording or on a failed read.
  [[nodiscard]] bool readWord(StoredWord& word) {
    ++irec_;
    const std::uint64_t offset = static_cast<std::uint64_t>(irec_ - 1 - blockStart_);
    if (offset < blockWords_) {
      word = block_[offset];
      return true;
    }
    return readWordSlow(word);
  }

  // Reads the next `count` words into `words`; false when the recording ends before the last.
  [[nodiscard]] bool readWords(StoredWord* words, int count) {
    const std::uint64_t offset = static_cast<std::uint64_t>(irec_ - blockStart_);
    if (offset + static_cast<std::uint64_t>(count) <= blockWords_) {
      std::memcpy(words, block_ + offset, static_cast<std::size_t>(count) * sizeof(StoredWord));
      irec_ += count;
      return true;
    }
    return readWordsSlow(words, count);
  }

  // The next `count` words in place, when they lie in the block at hand (irec moves past them);
  // nullptr otherwise, with nothing read. The pointer is valid until the next read.
  [[nodiscard]] const StoredWord* nextWordsInBlock(int count) {
    const std::uint64_t offset = static_cast<std::uint64_t>(irec_ - blockStart_);
    if (offset + static_cast<std::uint64_t>(count) > blockWords_) return nullptr;
    irec_ += count;
    return block_ + offset;
  }

  void skipWords(std::int64_t count) { irec_ += count; }

  // Goes on from word `irec` + 1 (a record start, or where a scan for the sync word begins): for a
  // run whose records up to there were taken from elsewhere, its state already that of a run at
  // that word.
  void restartAt(std::int64_t irec) { irec_ = irec; }

  // Reads words until one equals the sync word; false when the recording ends first.
  [[nodiscard]] bool scanForSync();

  // Reads one message as docs/processing.md, "Reading one message", tells: record header with
  // resynchronisation, PC time, message header, counters, date and listing lines. False at the end
  // of the recording.
  [[nodiscard]] bool nextMessage(RunState& run, TextSink& console);

  // nextMessage, passing over (by skipWords) every message that is neither the wanted subaddress
  // nor a time mark, as the dispatch does: what it returns, and the run state it leaves, are those
  // of nextMessage for the first message that is. False at the end of the recording.
  [[nodiscard]] bool nextMessageToDispatch(RunState& run, TextSink& console) {
    // Past the start of the run (no date line, no listing, the first day fixed), most records
    // are handled in place in the block; the others take the general path.
    if (started_ && nextMessageInBlock(run)) return true;
    return nextMessageToDispatchByRecords(run, console);
  }

 private:
  [[nodiscard]] bool readWordSlow(StoredWord& word);
  [[nodiscard]] bool readWordsSlow(StoredWord* words, int count);
  [[nodiscard]] bool loadBlock(std::int64_t index);
  // nextMessageToDispatch for records that lie whole in the block at hand and have good headers,
  // once the run is past its start. False, with the state as after the last record passed over,
  // at the first record that needs nextMessage.
  [[nodiscard]] bool nextMessageInBlock(RunState& run);
  // nextMessageToDispatch through nextMessage, until a record lets nextMessageInBlock go on.
  [[nodiscard]] bool nextMessageToDispatchByRecords(RunState& run, TextSink& console);

  RecordingBlocks blocks_;
  const std::int64_t capacityWords_;           // words of a whole block
  const StoredWord* block_ = nullptr;          // the block at hand
  std::int64_t blockStart_ = 0;                // 0-based index of its first word
  std::uint64_t blockWords_ = 0;               // words it holds
  std::int64_t endIndex_ = -1;                 // first index past the last readable word, once known
  std::optional<ReadFailure> pendingFailure_;  // a failed read right after endIndex_, not yet met
  std::optional<ReadFailure> failure_;         // met: a word at or past endIndex_ was asked for
  std::int64_t irec_ = 0;
  // The run is past its start: the first sample was taken, the listing is done and the first day
  // fixed. Once so, it stays so (each of these only ever becomes true).
  bool started_ = false;
};

}  // namespace vantrix
