#include "buslog/BlockRead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

namespace vantrix {
namespace {

// The odd-length rule, applied where the recording ends.
BlockFill endedAfter(std::size_t bytes, unsigned char* into) {
  if (bytes % 2 != 0) into[bytes] = 0;
  return BlockFill{bytes, true, 0};
}

// The loop shared by read and pread: `readAt(into, count, done)` reads at `done` bytes into the
// block and returns what the system call returned.
template <typename Read>
BlockFill fillFrom(unsigned char* into, std::size_t size, Read readAt) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = readAt(into + done, size - done, done);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got == 0) {
      return endedAfter(done, into);
    } else if (errno != EINTR) {
      return BlockFill{done, false, errno != 0 ? errno : EIO};
    }
  }
  return BlockFill{done, false, 0};
}

}  // namespace

PageBuffer::PageBuffer(std::size_t bytes, std::size_t alignment) {
  if (alignment < kPageBytes) alignment = kPageBytes;
  const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
  data_.reset(static_cast<unsigned char*>(std::aligned_alloc(alignment, rounded)));
  if (!data_) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only advice: where huge pages are off or the call fails, the buffer works as it is.
  if (alignment >= kHugePageBytes) static_cast<void>(::madvise(data_.get(), rounded, MADV_HUGEPAGE));
#endif
}

void PageBuffer::Free::operator()(unsigned char* p) const { std::free(p); }

BlockFill readBlock(int fd, unsigned char* into, std::size_t size) {
  return fillFrom(into, size,
                  [fd](unsigned char* at, std::size_t count, std::size_t) { return ::read(fd, at, count); });
}

BlockFill readBlockAt(int fd, unsigned char* into, std::size_t size, std::int64_t offset) {
  return fillFrom(into, size, [fd, offset](unsigned char* at, std::size_t count, std::size_t done) {
    return ::pread(fd, at, count, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
  });
}

BlockFill readBlock(std::FILE* stream, unsigned char* into, std::size_t size) {
  errno = 0;
  const std::size_t got = std::fread(into, 1, size, stream);
  if (got == size) return BlockFill{got, false, 0};
  if (std::ferror(stream)) return BlockFill{got, false, errno != 0 ? errno : EIO};
  return endedAfter(got, into);
}

}  // namespace vantrix
