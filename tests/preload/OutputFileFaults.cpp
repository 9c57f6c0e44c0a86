// Preloaded (LD_PRELOAD) into the real vantrix by whole-run tests of the output files. Set in
// the environment:
//   VANTRIX_TEST_HOLD_OPEN   a file name: the run's first open of exactly this name (through
//                            open, openat or fopen) is carried out, and then the run is held
//                            before the call returns, until the test lets it go (see below).
//                            Two runs in one folder then meet in the same order every time.
//   VANTRIX_TEST_HOLD_FIFO   the FIFO of the hold: the held run opens it for reading (so the
//                            test's open for writing returns once the run is held) and goes on
//                            when it reads a byte or the end of the FIFO.
//   VANTRIX_TEST_FAILING_CUT a file whose cuts (ftruncate) fail with EIO, matched by device and
//                            inode as the file stands when the cut is made.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

std::atomic<bool> held{false};

// Holds the run once, after its first open of the name given, whatever that open's result.
void holdAfterOpen(const char* path) {
  const char* name = std::getenv("VANTRIX_TEST_HOLD_OPEN");
  const char* fifo = std::getenv("VANTRIX_TEST_HOLD_FIFO");
  if (name == nullptr || fifo == nullptr || path == nullptr || std::strcmp(path, name) != 0) return;
  if (held.exchange(true)) return;
  const int saved = errno;
  static const auto realOpen = next<int (*)(const char*, int, ...)>("open");
  const int fd = realOpen(fifo, O_RDONLY);
  if (fd >= 0) {
    char byte;
    while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(fd);
  }
  errno = saved;
}

mode_t modeArgument(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

bool isFailingCut(int fd) {
  const char* path = std::getenv("VANTRIX_TEST_FAILING_CUT");
  struct stat named {
  }, opened{};
  return path != nullptr && ::stat(path, &named) == 0 && ::fstat(fd, &opened) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  static const auto real = next<int (*)(const char*, int, ...)>("open");
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  const int fd = real(path, flags, mode);
  holdAfterOpen(path);
  return fd;
}

int open64(const char* path, int flags, ...) {
  static const auto real = next<int (*)(const char*, int, ...)>("open64");
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  const int fd = real(path, flags, mode);
  holdAfterOpen(path);
  return fd;
}

int openat(int dir, const char* path, int flags, ...) {
  static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  const int fd = real(dir, path, flags, mode);
  holdAfterOpen(path);
  return fd;
}

std::FILE* fopen(const char* path, const char* mode) {
  static const auto real = next<std::FILE* (*)(const char*, const char*)>("fopen");
  std::FILE* f = real(path, mode);
  holdAfterOpen(path);
  return f;
}

std::FILE* fopen64(const char* path, const char* mode) {
  static const auto real = next<std::FILE* (*)(const char*, const char*)>("fopen64");
  std::FILE* f = real(path, mode);
  holdAfterOpen(path);
  return f;
}

int ftruncate(int fd, off_t length) {
  static const auto real = next<int (*)(int, off_t)>("ftruncate");
  if (isFailingCut(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd, length);
}

int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }

}  // extern "C"
