/*
 * Opens the recording and the output files through C stdio and hands failures back as text in
 * OpenedFile, while closing reports them by throwing OutputFailure. An output file is opened
 * without being emptied, so its old content stays until closeOutputFile cuts it to the bytes this
 * run wrote.
 */
#include "run/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vantrix {
namespace {

std::string reason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

}  // namespace

OpenedFile openRecording(const std::string& name) {
  errno = 0;
  if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
    // fopen accepts a directory on some systems; reading it is what fails.
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) {
      std::fclose(f);
      return {nullptr, reason(EISDIR)};
    }
    return {f, {}};
  }
  const int openError = errno;
  // Only a missing file is created; another error, such as a denied permission, goes back to the
  // caller. The new file is closed and reopened with "rb", so the caller gets a read-only stream
  // either way.
  if (openError != ENOENT) return {nullptr, reason(openError)};
  errno = 0;
  std::FILE* created = std::fopen(name.c_str(), "wb");
  if (created == nullptr) return {nullptr, reason(errno)};
  std::fclose(created);
  errno = 0;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return {nullptr, reason(errno)};
  return {f, {}};
}

OpenedFile openOutputFile(const std::string& name) {
  errno = 0;
  // "r+b" keeps the old bytes but fails on a missing file; "w+b" would empty an existing one, so
  // it is tried only after ENOENT.
  std::FILE* f = std::fopen(name.c_str(), "r+b");
  if (f == nullptr && errno == ENOENT) {
    errno = 0;
    f = std::fopen(name.c_str(), "w+b");
  }
  if (f == nullptr) return {nullptr, reason(errno)};
  // The sink buffers whole blocks itself.
  std::setvbuf(f, nullptr, _IONBF, 0);
  return {f, {}};
}

void closeOutputFile(TextSink& sink) {
  std::FILE* f = sink.stream();
  if (f == nullptr) return;
  sink.flush();
  // 500 bytes written over an old file of 800 leave 300 stale bytes at the end, which the resize
  // removes.
  if (sink.linesWritten() > 0) {
    std::error_code ec;
    std::filesystem::resize_file(sink.name(), sink.bytesWritten(), ec);
    if (ec) {
      std::fclose(f);
      throw OutputFailure(sink.name(), ec.message());
    }
  }
  errno = 0;
  if (std::fclose(f) != 0) throw OutputFailure(sink.name(), reason(errno));
}

}  // namespace vantrix
