// The one helper thread of the program: it reads the blocks of a regular file in order, ahead of
// the main thread, into a ring of page-aligned buffers, and does nothing else. The main thread
// takes the blocks in order; all run state stays with it.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "buslog/BlockRead.h"

namespace vantrix {

class ReadAheadThread {
 public:
  // Starts reading block 0 of `fd` (with pread: the descriptor's position is not used). Throws
  // std::system_error when the thread cannot start and std::bad_alloc without buffers.
  ReadAheadThread(int fd, std::size_t blockBytes);
  // Stops the thread and waits for it (a read in progress is finished first).
  ~ReadAheadThread();
  ReadAheadThread(const ReadAheadThread&) = delete;
  ReadAheadThread& operator=(const ReadAheadThread&) = delete;

  // The first block a call of take can still hand out: those before it were handed out or dropped.
  std::int64_t nextIndex() const {
    const std::int64_t taken = taken_.load(std::memory_order_relaxed);  // changed on this thread only
    return holding_ ? taken + 1 : taken;
  }

  // Block `index` (not below nextIndex()), or the block that ends the recording or failed when it
  // comes before that one; blocks before it are dropped. Waits until the block is read. The data
  // stays valid until the next call, which hands the buffer back to the thread. Once the last
  // block was handed out, every call returns it again.
  RecordingBlock take(std::int64_t index);

 private:
  static constexpr int kBuffers = 8;
  static std::size_t slot(std::int64_t block) { return static_cast<std::size_t>(block % kBuffers); }
  void readBlocks();
  void handBack();  // the main thread is done with block taken_; called with mutex_ held

  const int fd_;
  const std::size_t blockBytes_;
  // One allocation for the whole ring, so that it can lie in huge pages; block i lands in slot
  // i % kBuffers.
  PageBuffer ring_;
  unsigned char* buffer(std::int64_t block) const { return ring_.data() + slot(block) * blockBytes_; }
  std::array<BlockFill, kBuffers> fills_;

  std::mutex mutex_;
  std::condition_variable blockRead_;   // the main thread waits on it for a block
  std::condition_variable spaceFreed_;  // the helper thread waits on it for free buffers
  // Changed under mutex_. Atomic so that, before sleeping, each side can watch the other's count
  // for a while without the mutex: a sleeping thread wakes only after the system schedules it
  // again, which on a busy or virtual machine can take longer than reading or walking a block,
  // and then the two threads take turns instead of running side by side.
  std::atomic<std::int64_t> read_{0};  // blocks read so far
  // Blocks handed back or dropped; the one handed out is block taken_.
  std::atomic<std::int64_t> taken_{0};
  std::atomic<bool> stop_{false};
  // Guarded by mutex_:
  bool holding_ = false;  // the main thread holds block taken_
  bool mainWaiting_ = false;
  bool helperWaiting_ = false;

  std::thread thread_;  // last: it starts once everything above exists
};

}  // namespace vantrix
