#include "buslog/ChunkPool.h"

#include <new>
#include <system_error>

#include "busformat/RecordLayout.h"

namespace vantrix {

ChunkPool::ChunkPool(int fd, std::int64_t fileBytes, std::int64_t chunkWords, int workers, std::int8_t wanted,
                     WalkDecoder decode)
    : fd_(fd),
      chunkWords_(chunkWords > 0 ? chunkWords : 1),
      lastChunk_((fileBytes + 1) / kBytesPerWord / chunkWords_),
      wanted_(wanted),
      decode_(decode),
      // A chunk in hand per worker, the one the main thread takes, and a few ready.
      slotCount_(static_cast<std::int64_t>(workers > 0 ? workers : 1) + 3),
      slots_(static_cast<std::size_t>(slotCount_)) {
  // Each chunk is read with the words its last records can reach, and a byte for the missing half
  // of an odd last word.
  const auto bytes = static_cast<std::size_t>((chunkWords_ + kLongestRecordWords) * kBytesPerWord + 2);
  for (Slot& slot : slots_) slot.buffer = std::make_unique<PageBuffer>(bytes, PageBuffer::kPageBytes);
  for (int i = 0; i < (workers > 0 ? workers : 1); ++i) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      if (threads_.empty()) throw;
      break;  // fewer workers than asked for still do the work
    } catch (const std::bad_alloc&) {
      // Leaving with workers started would end the process: their threads must be joined.
      if (threads_.empty()) throw;
      break;
    }
  }
}

ChunkPool::~ChunkPool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  workFree_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void ChunkPool::read(Slot& slot, std::int64_t chunk) {
  ChunkWalk& walk = slot.walk;
  walk.start = chunk * chunkWords_;
  walk.end = walk.start + chunkWords_;
  const auto want = static_cast<std::size_t>((chunkWords_ + kLongestRecordWords) * kBytesPerWord);
  const BlockFill fill = readBlockAt(fd_, slot.buffer->data(), want, walk.start * kBytesPerWord);
  // As the record stream counts them: after a failed read the half of a word that came is not
  // used; at the end of the recording it is the last word, its second byte 0.
  const std::size_t words = fill.error != 0 ? fill.bytes / kBytesPerWord : (fill.bytes + 1) / kBytesPerWord;
  walk.available = walk.start + static_cast<std::int64_t>(words);
  walk.words = reinterpret_cast<const StoredWord*>(slot.buffer->data());
  walkChunk(walk, wanted_);
  if (decode_ != nullptr) decode_(walk);
}

void ChunkPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    auto claimable = [this] {
      return stop_ || (nextToClaim_ <= lastChunk_ && nextToClaim_ < base_ + slotCount_ &&
                       slotOf(nextToClaim_).state == Slot::Free);
    };
    while (!claimable()) {
      ++idleWorkers_;
      workFree_.wait(lock);
      --idleWorkers_;
    }
    if (stop_) return;
    const std::int64_t chunk = nextToClaim_++;
    Slot& slot = slotOf(chunk);
    slot.chunk = chunk;
    slot.state = Slot::Working;
    slot.dropped = false;
    lock.unlock();
    // Memory that runs out here is the main thread's to report, when it takes this chunk: an
    // exception leaving a worker would end the process without a word.
    bool outOfMemory = false;
    try {
      read(slot, chunk);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
    lock.lock();
    slot.outOfMemory = outOfMemory;
    if (slot.dropped) {
      slot.state = Slot::Free;
      if (idleWorkers_ > 0) workFree_.notify_one();
    } else {
      slot.state = Slot::Done;
      if (mainWaiting_) walkDone_.notify_one();
    }
  }
}

const ChunkWalk& ChunkPool::take(std::int64_t chunk) {
  std::unique_lock lock(mutex_);
  // Give back the chunks before this one.
  bool freed = false;
  for (std::int64_t c = base_; c < chunk && c < nextToClaim_; ++c) {
    Slot& slot = slotOf(c);
    if (slot.chunk != c) continue;
    if (slot.state == Slot::Done) {
      slot.state = Slot::Free;
      freed = true;
    } else if (slot.state == Slot::Working) {
      slot.dropped = true;
    }
  }
  if (chunk > base_) {
    // Chunks skipped before any worker claimed them are not walked at all.
    if (nextToClaim_ < chunk) nextToClaim_ = chunk;
    base_ = chunk;
    freed = true;
  }
  // The workers are woken when half the slots are free, or when the chunk asked for waits for
  // one: woken for each chunk, they would each cost the main thread a system call.
  const bool wanted = nextToClaim_ <= chunk || base_ + slotCount_ - nextToClaim_ >= (slotCount_ + 1) / 2;
  if (freed && idleWorkers_ > 0 && wanted) workFree_.notify_all();
  Slot& slot = slotOf(chunk);
  while (slot.chunk != chunk || slot.state != Slot::Done) {
    mainWaiting_ = true;
    walkDone_.wait(lock);
    mainWaiting_ = false;
  }
  if (slot.outOfMemory) throw std::bad_alloc();
  return slot.walk;
}

}  // namespace vantrix
