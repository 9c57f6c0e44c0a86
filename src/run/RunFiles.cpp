#include "run/RunFiles.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace vantrix {
namespace {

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
  errno = 0;
  if (!open(name, "wb")) return OpenResult::failure(errno);
  errno = 0;
  FileHandle f = open(name, "rb");
  if (!f) return OpenResult::failure(errno);
  return OpenResult(std::move(f));
}

OpenResult openOutputFile(const std::string& name) {
  errno = 0;
  FileHandle f = open(name, "r+b");
  if (!f && errno == ENOENT) {
    errno = 0;
    f = open(name, "w+b");
  }
  if (!f) return OpenResult::failure(errno);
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
    // By name, as the user sees it: a file removed during the run is reported, not cut unseen.
    std::error_code ec;
    std::filesystem::resize_file(sink_.name(), sink_.bytesWritten(), ec);
    if (ec && !failure) failure.emplace(sink_.name(), ec.message(), "cut");
  }
  errno = 0;
  if (std::fclose(file_.release()) != 0 && !failure) failure.emplace(sink_.name(), systemReason(errno));
  if (failure) throw *failure;
}

}  // namespace vantrix
