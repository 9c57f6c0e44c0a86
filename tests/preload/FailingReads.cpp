// Preloaded (LD_PRELOAD) into the real vantrix by whole-run tests, to stand for a failing disk:
// reads of one file fail with EIO from a chosen byte on, as a bad sector would, and the bytes
// before it read as usual. It can also refuse to start threads. Set in the environment:
//   VANTRIX_TEST_FAILING_FILE   the file whose reads fail (matched by device and inode, so that
//                               "/dev/fd/3" names the pipe on descriptor 3)
//   VANTRIX_TEST_FAIL_AT        the byte offset from which its reads fail
//   VANTRIX_TEST_NO_THREADS     when set, pthread_create fails with EAGAIN
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool isFailingFile(int fd) {
  const char* path = std::getenv("VANTRIX_TEST_FAILING_FILE");
  struct stat named {
  }, opened{};
  return path != nullptr && ::stat(path, &named) == 0 && ::fstat(fd, &opened) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

std::int64_t failAt() {
  const char* at = std::getenv("VANTRIX_TEST_FAIL_AT");
  return at != nullptr ? std::strtoll(at, nullptr, 10) : 0;
}

// Bytes delivered so far on descriptors that cannot tell their position (pipes).
std::atomic<std::int64_t> delivered[1024];

// How many of `count` bytes at `offset` may be read: negative when the read fails at once.
std::int64_t allowed(std::int64_t offset, std::size_t count) {
  const std::int64_t limit = failAt();
  if (offset >= limit) return -1;
  return std::min<std::int64_t>(static_cast<std::int64_t>(count), limit - offset);
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t count) {
  static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
  if (!isFailingFile(fd)) return real(fd, buffer, count);
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  const bool pipe = position < 0;
  const std::int64_t offset = pipe ? (fd >= 0 && fd < 1024 ? delivered[fd].load() : 0) : position;
  const std::int64_t n = allowed(offset, count);
  if (n < 0) {
    errno = EIO;
    return -1;
  }
  const ssize_t got = real(fd, buffer, static_cast<size_t>(n));
  if (pipe && got > 0 && fd >= 0 && fd < 1024) delivered[fd] += got;
  return got;
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (!isFailingFile(fd)) return real(fd, buffer, count, offset);
  const std::int64_t n = allowed(offset, count);
  if (n < 0) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, static_cast<size_t>(n), offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) { return pread(fd, buffer, count, offset); }

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
  static const auto real =
      next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
  if (std::getenv("VANTRIX_TEST_NO_THREADS") != nullptr) return EAGAIN;
  return real(thread, attributes, start, argument);
}

}  // extern "C"
