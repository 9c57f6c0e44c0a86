#include "compare/SameBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <memory>

#include "files/FileError.h"

namespace vantrix::compare {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

class InputFile {
 public:
  explicit InputFile(const std::string& path) : path_(path) {
    // Non-blocking, so that opening a FIFO does not wait for a writer; only a regular file is
    // read, and only as far as its size when opened (a file that grows meanwhile is not followed).
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) throw files::FileError(path + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd_, &info) != 0) fail();
    if (!S_ISREG(info.st_mode)) {
      ::close(fd_);
      throw files::FileError(path + (S_ISDIR(info.st_mode) ? ": is a directory" : ": not a regular file"));
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    size_ = static_cast<std::uint64_t>(info.st_size);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  ~InputFile() { ::close(fd_); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::uint64_t size() const { return size_; }

  // Fills `buffer` with up to `count` bytes; fewer only at the end of the file.
  std::size_t read(char* buffer, std::size_t count) {
    if (count > size_ - done_) count = static_cast<std::size_t>(size_ - done_);
    std::size_t got = 0;
    while (got < count) {
      ssize_t n = ::read(fd_, buffer + got, count - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail();
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    done_ += got;
    return got;
  }

 private:
  [[noreturn]] void fail() {
    std::string reason = std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    throw files::FileError(path_ + ": " + reason);
  }

  std::string path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t done_ = 0;  // bytes read so far
};

}  // namespace

ByteComparison compareBytes(const std::string& oldPath, const std::string& newPath) {
  InputFile oldFile(oldPath);
  InputFile newFile(newPath);
  ByteComparison result;
  result.oldBytes = oldFile.size();
  result.newBytes = newFile.size();
  if (result.oldBytes != result.newBytes) return result;  // sizes differ: the bytes cannot agree

  std::unique_ptr<char[]> oldBlock(new char[kBlock]);
  std::unique_ptr<char[]> newBlock(new char[kBlock]);
  while (true) {
    std::size_t a = oldFile.read(oldBlock.get(), kBlock);
    std::size_t b = newFile.read(newBlock.get(), kBlock);
    if (a != b || std::memcmp(oldBlock.get(), newBlock.get(), a) != 0) return result;
    // A short block means both files have ended. Files of exactly 2 MiB take a third round, in
    // which both reads give 0 bytes and compare equal.
    if (a < kBlock) break;
  }
  result.same = true;
  return result;
}

}  // namespace vantrix::compare
