// Worker threads that read the chunks of a regular-file recording (pread) and walk each one's
// record chain (ChunkWalk), a bounded number of chunks ahead of the main thread, which takes the
// walks in order of their chunks. The workers touch no run state.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "buslog/BlockRead.h"
#include "buslog/ChunkWalk.h"

namespace vantrix {

// Run by a worker on each walk it made (for the decoders above this layer); may throw
// std::bad_alloc.
using WalkDecoder = void (*)(ChunkWalk& walk);

class ChunkPool {
 public:
  // `workers` threads (at least 1) on descriptor `fd` of a recording of `fileBytes` bytes, chunks
  // of `chunkWords` words, for a run that wants `wanted`; `decode`, when given, runs on each walk.
  // Throws std::system_error when no thread can start and std::bad_alloc without buffers.
  ChunkPool(int fd, std::int64_t fileBytes, std::int64_t chunkWords, int workers, std::int8_t wanted,
            WalkDecoder decode = nullptr);
  // Stops the workers (a chunk in progress is finished first) and waits for them.
  ~ChunkPool();
  ChunkPool(const ChunkPool&) = delete;
  ChunkPool& operator=(const ChunkPool&) = delete;

  std::int64_t chunkWords() const { return chunkWords_; }
  // The chunk holding word `index`; past the last chunk of the recording as it was when the run
  // started, a number above lastChunk().
  std::int64_t chunkOf(std::int64_t index) const { return index / chunkWords_; }
  std::int64_t lastChunk() const { return lastChunk_; }

  // The walk of chunk `chunk` (not below any asked for before, not above lastChunk()), once it is
  // done; the chunks before it are given back to the workers. Valid until the next call. Throws
  // std::bad_alloc when memory ran out while the chunk was walked.
  const ChunkWalk& take(std::int64_t chunk);

 private:
  struct Slot {
    std::int64_t chunk = -1;
    enum State : std::uint8_t { Free, Working, Done } state = Free;
    bool dropped = false;      // given back while its walk was in progress
    bool outOfMemory = false;  // its walk could not be made: take() throws std::bad_alloc
    std::unique_ptr<PageBuffer> buffer;
    ChunkWalk walk;
  };
  void work();
  void read(Slot& slot, std::int64_t chunk);
  Slot& slotOf(std::int64_t chunk) { return slots_[static_cast<std::size_t>(chunk % slotCount_)]; }

  const int fd_;
  const std::int64_t chunkWords_;
  const std::int64_t lastChunk_;
  const std::int8_t wanted_;
  const WalkDecoder decode_;
  const std::int64_t slotCount_;
  std::vector<Slot> slots_;

  std::mutex mutex_;
  std::condition_variable workFree_;  // workers wait on it: a slot was given back, or stop
  std::condition_variable walkDone_;  // the main thread waits on it for a walk
  // Guarded by mutex_:
  std::int64_t nextToClaim_ = 0;  // the next chunk a worker walks
  std::int64_t base_ = 0;         // chunks before it are given back
  bool stop_ = false;
  // Who sleeps, so that nobody is woken for nothing (a wake-up is a system call).
  int idleWorkers_ = 0;
  bool mainWaiting_ = false;

  std::vector<std::thread> threads_;  // last: they start once everything above exists
};

}  // namespace vantrix
