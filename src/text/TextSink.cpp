#include "text/TextSink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vantrix {
namespace {
constexpr std::size_t kBufferSize = 1 << 18;
// A memory sink has no system calls to save by buffering: a small buffer will do, so that tests
// and fuzz inputs that make many sinks do not pay for large ones.
constexpr std::size_t kMemoryBufferSize = 1 << 12;
}  // namespace

TextSink::TextSink(std::FILE* file, std::string name, LineEnd end, bool keepInMemory)
    : file_(file),
      name_(std::move(name)),
      lineEnd_(end),
      inMemory_(keepInMemory),
      buffer_(keepInMemory ? kMemoryBufferSize : kBufferSize) {}

TextSink TextSink::standardOutput() {
  TextSink sink(stdout, "standard output", LineEnd::Lf, false);
  sink.flushEachLine_ = isatty(STDOUT_FILENO) == 1;
  return sink;
}

TextSink TextSink::memory(LineEnd end) { return TextSink(nullptr, "memory", end, true); }

TextSink TextSink::file(std::FILE* file, std::string name) {
  return TextSink(file, std::move(name), LineEnd::CrLf, false);
}

TextSink::TextSink(TextSink&&) noexcept = default;
TextSink& TextSink::operator=(TextSink&&) noexcept = default;
TextSink::~TextSink() = default;

void TextSink::makeRoom(std::size_t needed) {
  flush();  // empties the buffer, so a bigger one need not keep its contents
  if (buffer_.size < needed) buffer_ = Buffer(needed);
}

void TextSink::flush() {
  if (used_ == 0) return;
  if (inMemory_) {
    memoryText_.append(buffer_.data.get(), used_);
  } else {
    if (beforeWrite_) beforeWrite_();
    errno = 0;
    const std::size_t written = std::fwrite(buffer_.data.get(), 1, used_, file_);
    if (written != used_ || std::fflush(file_) != 0) {
      const int error = errno;
      // A file is cut after the last whole line that reached it, never inside a line.
      const void* lastLineEnd = written > 0 ? memrchr(buffer_.data.get(), '\n', written) : nullptr;
      if (lastLineEnd != nullptr)
        flushed_ += static_cast<std::size_t>(static_cast<const char*>(lastLineEnd) - buffer_.data.get()) + 1;
      used_ = 0;
      throw OutputFailure(name_, error != 0 ? std::strerror(error) : "write failed");
    }
  }
  flushed_ += used_;
  used_ = 0;
}

std::string TextSink::text() const {
  std::string all = memoryText_;
  all.append(buffer_.data.get(), used_);
  return all;
}

}  // namespace vantrix
