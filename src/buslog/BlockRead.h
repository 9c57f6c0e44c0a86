// Reading the recording in blocks: what one block's read delivered, and the buffers it lands in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace vantrix {

// What a read of one block delivered: `bytes` bytes, and when fewer than the block holds, why.
struct BlockFill {
  std::size_t bytes = 0;
  bool ended = false;  // the recording ends right after them (a clean end of file)
  int error = 0;       // errno of the read that failed right after them; 0 when none
};

// One block as handed to the reader: block `index` of the recording (its first byte at offset
// index x block size) and what its read delivered. A block that ends the recording or failed is
// the last; it may come in place of a later one that was asked for.
struct RecordingBlock {
  std::int64_t index = 0;
  const unsigned char* data = nullptr;
  BlockFill fill;
};

// A block buffer on a page boundary: the kernel copies into it several times faster than into one
// a few bytes past a page start.
class PageBuffer {
 public:
  static constexpr std::size_t kPageBytes = 4096;
  // The alignment of a buffer that may be backed by huge pages.
  static constexpr std::size_t kHugePageBytes = std::size_t{1} << 21;

  // `alignment`: a power of two, at least a page. With kHugePageBytes the system is asked to back
  // the buffer with huge pages where it can: a reader that walks several megabytes of freshly
  // copied blocks then misses the address translation cache far less often.
  explicit PageBuffer(std::size_t bytes, std::size_t alignment = kPageBytes);  // throws std::bad_alloc
  unsigned char* data() const { return data_.get(); }

 private:
  struct Free {
    void operator()(unsigned char* p) const;
  };
  std::unique_ptr<unsigned char, Free> data_;
};

// Fill `into` with up to `size` bytes. A short read (a pipe) is followed by more reads until the
// block is full, the file ends or a read fails; an interrupted read is repeated. When the file
// ends after an odd number of bytes, the byte after them is set to 0 (the missing second byte of
// the last word).
// From a descriptor's current position (read):
BlockFill readBlock(int fd, unsigned char* into, std::size_t size);
// From byte `offset` of a descriptor, leaving its position alone (pread):
BlockFill readBlockAt(int fd, unsigned char* into, std::size_t size, std::int64_t offset);
// From a stream that has no descriptor (a memory or cookie stream):
BlockFill readBlock(std::FILE* stream, unsigned char* into, std::size_t size);

}  // namespace vantrix
