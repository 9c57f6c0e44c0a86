#include "run/RunFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace vantrix {
namespace {

// As fopen creates files: read and write for all, less the umask.
constexpr mode_t kNewFileMode = 0666;

std::string systemReason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

FileHandle open(const std::string& name, const char* mode) {
  return FileHandle(std::fopen(name.c_str(), mode));
}

}  // namespace

OpenResult OpenResult::failure(int error) {
  OpenResult result{FileHandle()};
  result.reason_ = systemReason(error);
  return result;
}

OpenResult openRecording(const std::string& name) {
  errno = 0;
  if (FileHandle f = open(name, "rb")) {
    // fopen accepts a directory on some systems; reading it is what fails.
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) return OpenResult::failure(EISDIR);
    return OpenResult(std::move(f));
  }
  const int openError = errno;
  if (openError != ENOENT) return OpenResult::failure(openError);
  // Created without emptying: a file that appeared meanwhile under the name keeps its content.
  errno = 0;
  const int created = ::open(name.c_str(), O_WRONLY | O_CREAT, kNewFileMode);
  if (created < 0) return OpenResult::failure(errno);
  ::close(created);
  errno = 0;
  FileHandle f = open(name, "rb");
  if (!f) return OpenResult::failure(errno);
  return OpenResult(std::move(f));
}

OpenResult openOutputFile(const std::string& name) {
  // One open that creates the file when absent and never empties it: a run that then loses the
  // lock to another has changed nothing of the other's file.
  errno = 0;
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT, kNewFileMode);
  if (fd < 0) return OpenResult::failure(errno);
  FileHandle f(::fdopen(fd, "r+b"));
  if (!f) {
    const int error = errno;
    ::close(fd);
    return OpenResult::failure(error);
  }
  // The sink buffers whole blocks itself.
  std::setvbuf(f.get(), nullptr, _IONBF, 0);
  return OpenResult(std::move(f));
}

bool lockForThisRun(std::FILE* file) {
  const int fd = fileno(file);
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) return true;
  int result;
  do result = flock(fd, LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  return result == 0 || errno != EWOULDBLOCK;
}

bool sameFile(std::FILE* a, std::FILE* b) {
  struct stat sa {};
  struct stat sb {};
  if (fstat(fileno(a), &sa) != 0 || fstat(fileno(b), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && !S_ISCHR(sa.st_mode);
}

void OutputFile::close() {
  if (!file_) return;
  // A failed write still leaves the file cut after the last whole line that reached it, so that
  // no line of an earlier run follows this run's; the first failure is the one reported.
  std::optional<OutputFailure> failure;
  try {
    sink_.flush();
  } catch (const OutputFailure& writeFailure) {
    failure = writeFailure;
  }
  struct stat st {};
  const bool regular = fstat(fileno(file_.get()), &st) == 0 && S_ISREG(st.st_mode);
  if (sink_.linesWritten() > 0 && regular) {
    // Through the descriptor: the file cut is the file written, even when it was renamed or
    // removed during the run and another file now has its name.
    errno = 0;
    int cut;
    do cut = ::ftruncate(fileno(file_.get()), static_cast<off_t>(sink_.bytesWritten()));
    while (cut != 0 && errno == EINTR);
    if (cut != 0 && !failure) failure.emplace(sink_.name(), systemReason(errno), "cut");
  }
  errno = 0;
  if (std::fclose(file_.release()) != 0 && !failure) failure.emplace(sink_.name(), systemReason(errno));
  if (failure) throw *failure;
}

}  // namespace vantrix
