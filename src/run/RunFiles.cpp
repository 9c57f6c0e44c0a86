#include "run/RunFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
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

void OutputFile::close() {
  if (!file_) return;
  sink_.flush();
  if (sink_.linesWritten() > 0) {
    std::error_code ec;
    std::filesystem::resize_file(sink_.name(), sink_.bytesWritten(), ec);
    if (ec) throw OutputFailure(sink_.name(), ec.message());
  }
  errno = 0;
  if (std::fclose(file_.release()) != 0) throw OutputFailure(sink_.name(), systemReason(errno));
}

}  // namespace vantrix
