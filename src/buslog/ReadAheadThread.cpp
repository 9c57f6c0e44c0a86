#include "buslog/ReadAheadThread.h"

#include <chrono>
#include <thread>

namespace vantrix {
namespace {

// How long a thread watches for the other before it sleeps: about twice the time either thread
// takes for a block, so that in a steady run neither sleeps. Longer buys nothing measurable, and
// while the main thread is the slower one (many output lines) the helper thread watches in vain
// each time the ring fills: at 2 ms that cost a run at interval 0 a third more processor time.
constexpr auto kWatchBeforeSleeping = std::chrono::microseconds(500);

inline void pauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Polls `ready` until it is true or the watch time has passed; returns its last value.
template <typename Ready>
bool watchFor(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + kWatchBeforeSleeping;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      pauseBriefly();
    }
    if (std::chrono::steady_clock::now() >= until) return ready();
    std::this_thread::yield();  // lets the other thread run first if they share a processor
  }
}

}  // namespace

ReadAheadThread::ReadAheadThread(int fd, std::size_t blockBytes)
    : fd_(fd), blockBytes_(blockBytes), ring_(kBuffers * blockBytes, PageBuffer::kHugePageBytes) {
  thread_ = std::thread([this] { readBlocks(); });
}

ReadAheadThread::~ReadAheadThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  spaceFreed_.notify_one();
  thread_.join();
}

void ReadAheadThread::readBlocks() {
  for (std::int64_t index = 0;; ++index) {
    {
      // Block `index` reuses the buffer of block index - kBuffers, which must have been handed
      // back. When the ring is full the thread watches for a buffer to come back, and if none
      // does soon, sleeps until half of the ring is free, so that each wake-up is followed by
      // several reads.
      std::unique_lock lock(mutex_);
      if (index - taken_ >= kBuffers) {
        lock.unlock();
        watchFor([&] {
          return index - taken_.load(std::memory_order_relaxed) < kBuffers ||
                 stop_.load(std::memory_order_relaxed);
        });
        lock.lock();
      }
      if (index - taken_ >= kBuffers) {
        helperWaiting_ = true;
        spaceFreed_.wait(lock, [&] { return stop_ || index - taken_ <= kBuffers / 2; });
        helperWaiting_ = false;
      }
      if (stop_) return;
    }
    const BlockFill fill =
        readBlockAt(fd_, buffer(index), blockBytes_, index * static_cast<std::int64_t>(blockBytes_));
    bool wake;
    {
      std::lock_guard lock(mutex_);
      fills_[slot(index)] = fill;
      read_ = index + 1;
      wake = mainWaiting_;
    }
    if (wake) blockRead_.notify_one();
    if (fill.bytes < blockBytes_) return;  // the end of the recording or a failed read: nothing follows
  }
}

void ReadAheadThread::handBack() {
  ++taken_;
  if (helperWaiting_ && read_ - taken_ <= kBuffers / 2) spaceFreed_.notify_one();
}

RecordingBlock ReadAheadThread::take(std::int64_t index) {
  std::unique_lock lock(mutex_);
  if (holding_) {
    const BlockFill& held = fills_[slot(taken_)];
    if (held.bytes < blockBytes_) return RecordingBlock{taken_, buffer(taken_), held};
    holding_ = false;
    handBack();
  }
  for (;;) {
    if (read_ <= taken_) {
      lock.unlock();
      watchFor(
          [&] { return read_.load(std::memory_order_relaxed) > taken_.load(std::memory_order_relaxed); });
      lock.lock();
    }
    while (read_ <= taken_) {
      mainWaiting_ = true;
      blockRead_.wait(lock);
      mainWaiting_ = false;
    }
    const BlockFill fill = fills_[slot(taken_)];
    if (taken_ >= index || fill.bytes < blockBytes_) {
      holding_ = true;
      return RecordingBlock{taken_, buffer(taken_), fill};
    }
    handBack();  // a block passed over whole
  }
}

}  // namespace vantrix
