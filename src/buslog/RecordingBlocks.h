// The recording as a sequence of fixed-size blocks at block-aligned offsets, read in order: by
// the helper thread ahead of the main thread when the recording is a regular file of more than one
// block (and a block at least a page), on the main thread otherwise (a pipe, a memory stream, a
// small file) or when the thread cannot start. Both deliver the same blocks, with the end of the
// recording and a failed read in the block where they happen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "buslog/BlockRead.h"

namespace vantrix {

class ReadAheadThread;

class RecordingBlocks {
 public:
  // `file` open for binary reading with nothing buffered; it is read from its start wherever it
  // stands (a stream that cannot tell its position, a pipe, stands at the start). `useThread`:
  // whether a regular file may be read by the helper thread.
  RecordingBlocks(std::FILE* file, std::size_t blockBytes, bool useThread);
  ~RecordingBlocks();  // stops the helper thread
  RecordingBlocks(const RecordingBlocks&) = delete;
  RecordingBlocks& operator=(const RecordingBlocks&) = delete;

  // Block `index`, or the last block of the recording when that comes before it. Blocks between
  // the one returned before and this one are read and dropped: the stream is only ever read
  // forward, and seeked only when a block behind the stream's position is asked for. The data stays
  // valid until the next call.
  RecordingBlock block(std::int64_t index);

  // Stops the helper thread and waits for it; afterwards blocks are read on this thread. Called
  // before the recording is closed.
  void stopThread();
  bool threadRunning() const { return thread_ != nullptr; }

 private:
  RecordingBlock readHere(std::int64_t index);
  BlockFill readNext();
  bool seekTo(std::int64_t offset);

  std::FILE* file_;
  int fd_;  // the stream's descriptor, read directly; -1: read through the stream
  std::size_t blockBytes_;
  std::unique_ptr<ReadAheadThread> thread_;
  std::unique_ptr<PageBuffer> buffer_;  // the block read on this thread
  std::int64_t position_ = 0;           // byte offset the stream stands at, -1 when unknown
};

}  // namespace vantrix
