#include "buslog/ReadAheadThread.h"

namespace vantrix {

ReadAheadThread::ReadAheadThread(int fd, std::size_t blockBytes) : fd_(fd), blockBytes_(blockBytes) {
  for (auto& buffer : buffers_) buffer.emplace(blockBytes);
  thread_ = std::thread([this] { readBlocks(); });
}

ReadAheadThread::~ReadAheadThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ReadAheadThread::readBlocks() {
  for (std::int64_t index = 0;; ++index) {
    {
      // Block `index` reuses the buffer of block index - kBuffers, which must have been handed back.
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || index - taken_ < kBuffers; });
      if (stop_) return;
    }
    const BlockFill fill = readBlockAt(fd_, buffers_[slot(index)]->data(), blockBytes_,
                                       index * static_cast<std::int64_t>(blockBytes_));
    {
      std::lock_guard lock(mutex_);
      fills_[slot(index)] = fill;
      read_ = index + 1;
    }
    changed_.notify_all();
    if (fill.bytes < blockBytes_) return;  // the end of the recording or a failed read: nothing follows
  }
}

RecordingBlock ReadAheadThread::take(std::int64_t index) {
  std::unique_lock lock(mutex_);
  if (holding_) {
    const BlockFill& held = fills_[slot(taken_)];
    if (held.bytes < blockBytes_) return RecordingBlock{taken_, buffers_[slot(taken_)]->data(), held};
    ++taken_;
    holding_ = false;
    changed_.notify_all();
  }
  for (;;) {
    changed_.wait(lock, [&] { return read_ > taken_; });
    const BlockFill fill = fills_[slot(taken_)];
    if (taken_ >= index || fill.bytes < blockBytes_) {
      holding_ = true;
      return RecordingBlock{taken_, buffers_[slot(taken_)]->data(), fill};
    }
    ++taken_;  // a block passed over whole
    changed_.notify_all();
  }
}

}  // namespace vantrix
