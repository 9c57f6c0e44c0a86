#include "buslog/RecordingBlocks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <system_error>

#include "buslog/ReadAheadThread.h"

namespace vantrix {
namespace {

bool isRegularFile(int fd) {
  struct stat st {};
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// A regular file that more than one block is read from: only then can reading ahead overlap
// anything (a thread costs more to start and stop than reading one block takes).
bool worthReadingAhead(int fd, std::size_t blockBytes) {
  struct stat st {};
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<std::uint64_t>(st.st_size) > blockBytes;
}

// Below a page a block is worth neither a hand-over between threads nor a system call of its own:
// such blocks (only the tests read them) come through the stream's buffer.
constexpr std::size_t kSmallestDirectBlock = 4096;

}  // namespace

RecordingBlocks::RecordingBlocks(std::FILE* file, std::size_t blockBytes, bool useThread)
    : file_(file), fd_(blockBytes >= kSmallestDirectBlock ? ::fileno(file) : -1), blockBytes_(blockBytes) {
  if (useThread && worthReadingAhead(fd_, blockBytes_)) {
    try {
      thread_ = std::make_unique<ReadAheadThread>(fd_, blockBytes_);
    } catch (const std::system_error&) {  // no thread: the blocks are read here
    } catch (const std::bad_alloc&) {
    }
  }
  // Where the stream stands; one that cannot tell (a pipe) stands at the recording's start.
  const std::int64_t at = fd_ >= 0 ? ::lseek(fd_, 0, SEEK_CUR) : std::ftell(file_);
  position_ = at >= 0 ? at : 0;
}

RecordingBlocks::~RecordingBlocks() = default;

void RecordingBlocks::stopThread() {
  // A block asked for afterwards is read here, from the descriptor's position, which the
  // thread's reads never moved.
  thread_.reset();
}

RecordingBlock RecordingBlocks::block(std::int64_t index) {
  if (thread_) {
    if (index >= thread_->nextIndex()) return thread_->take(index);
    thread_.reset();  // a block behind the thread: read here from now on
  }
  return readHere(index);
}

BlockFill RecordingBlocks::readNext() {
  if (!buffer_) buffer_ = std::make_unique<PageBuffer>(blockBytes_);
  const BlockFill fill = fd_ >= 0 ? readBlock(fd_, buffer_->data(), blockBytes_)
                                  : readBlock(file_, buffer_->data(), blockBytes_);
  position_ = fill.error == 0 ? position_ + static_cast<std::int64_t>(fill.bytes) : -1;
  return fill;
}

bool RecordingBlocks::seekTo(std::int64_t offset) {
  const bool moved = fd_ >= 0 ? ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == offset
                              : std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
  position_ = moved ? offset : -1;
  return moved;
}

RecordingBlock RecordingBlocks::readHere(std::int64_t index) {
  const auto size = static_cast<std::int64_t>(blockBytes_);
  // Read on from the block the stream stands at, when that is not past the one asked for (a
  // regular file is seeked to a block further on: the blocks between are not needed).
  std::int64_t at = index;
  const bool readOn = position_ >= 0 && position_ % size == 0 && position_ / size <= index &&
                      (position_ / size + 1 >= index || !isRegularFile(fd_));
  if (readOn) {
    at = position_ / size;
  } else {
    errno = 0;
    if (!seekTo(index * size))
      return RecordingBlock{index, nullptr, BlockFill{0, false, errno != 0 ? errno : EIO}};
  }
  for (;; ++at) {
    const BlockFill fill = readNext();
    if (at == index || fill.bytes < blockBytes_) return RecordingBlock{at, buffer_->data(), fill};
  }
}

}  // namespace vantrix
