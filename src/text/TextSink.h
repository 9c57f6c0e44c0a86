// Where finished lines go: standard output, one text file, or memory (tests and fuzzing).
//
// Lines are composed in place in a large buffer and handed to the system in big writes; nothing
// is allocated per line. A failed write is never silent: it throws OutputFailure, which the main
// flow turns into a message and exit status 1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "text/OutputFailure.h"

namespace vantrix {

class TextSink {
 public:
  enum class LineEnd { Lf, CrLf };
  static constexpr std::size_t kLongestLineEnd = 2;  // CR LF

  // Standard output, lines ended by the platform's line break. On a terminal each line is handed
  // over as soon as it is finished, so that the user sees it then; elsewhere in large blocks.
  static TextSink standardOutput();
  // Lines collected in memory, ended as given.
  static TextSink memory(LineEnd end);
  // An open file written from its current position; `name` is used in messages. Text files end
  // every line with CR LF.
  static TextSink file(std::FILE* file, std::string name);

  TextSink(TextSink&&) noexcept;
  TextSink& operator=(TextSink&&) noexcept;
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;
  ~TextSink();

  // Room for a line of up to `maxLength` characters; the caller composes it there and hands it
  // over with finishLine. The pointer stays valid until the next call on this sink.
  char* beginLine(std::size_t maxLength) {
    if (buffer_.size - used_ < maxLength + kLongestLineEnd) makeRoom(maxLength + kLongestLineEnd);
    return buffer_.data.get() + used_;
  }
  void finishLine(std::size_t length) {
    char* p = buffer_.data.get() + used_ + length;
    if (lineEnd_ == LineEnd::CrLf) *p++ = '\r';
    *p++ = '\n';
    used_ = static_cast<std::size_t>(p - buffer_.data.get());
    ++lines_;
    if (flushEachLine_) flush();
  }

  // Hands everything buffered to the system; throws OutputFailure on a failed write. After a
  // failed write the sink counts as written only what reached the system up to its last whole
  // line, and drops the rest.
  void flush();

  // Called right before each write to the system (nothing: no call), for example to clear a
  // progress line off the terminal that the lines go to.
  void setBeforeWrite(std::function<void()> beforeWrite) { beforeWrite_ = std::move(beforeWrite); }

  // The hook set by setBeforeWrite (empty when none), so that another can be put in front of it.
  const std::function<void()>& beforeWrite() const { return beforeWrite_; }

  // How many lines of `lineBytes` characters (line end included), each asking room for `room`
  // characters, an empty buffer takes: the next one makes it flush.
  std::size_t linesPerFlush(std::size_t room, std::size_t lineBytes) const {
    const std::size_t asked = room + kLongestLineEnd;
    return buffer_.size < asked || lineBytes == 0 ? 0 : (buffer_.size - asked) / lineBytes + 1;
  }
  // Counts `lines` lines of `bytes` bytes in all as written and flushed by someone else (the
  // file's lines written at their places by other threads); nothing may be buffered. Lines
  // written later go after them: the file's position must stand at `bytes` by then.
  void countWrittenElsewhere(std::uint64_t lines, std::uint64_t bytes) {
    lines_ = lines;
    flushed_ = bytes;
    used_ = 0;
  }
  // Drops the buffered lines after the first `bytes` bytes and `lines` lines handed over, as if
  // they had never come; what has been flushed stays (bytes is at least bytesWritten() - buffered).
  void dropAfter(std::uint64_t bytes, std::uint64_t lines) {
    if (bytes >= flushed_ && bytes - flushed_ <= used_) used_ = static_cast<std::size_t>(bytes - flushed_);
    if (lines <= lines_) lines_ = lines;
  }
  // The stream of a file sink (standard output's too); nullptr for a memory sink.
  std::FILE* stream() const { return file_; }

  std::uint64_t linesWritten() const { return lines_; }
  // Bytes handed over so far, buffered ones included.
  std::uint64_t bytesWritten() const { return flushed_ + used_; }
  const std::string& name() const { return name_; }

  // The memory sink's text (everything finished so far).
  std::string text() const;

 private:
  TextSink(std::FILE* file, std::string name, LineEnd end, bool keepInMemory);
  void makeRoom(std::size_t needed);

  std::FILE* file_ = nullptr;
  std::string name_;
  LineEnd lineEnd_ = LineEnd::Lf;
  bool inMemory_ = false;
  bool flushEachLine_ = false;
  std::function<void()> beforeWrite_;
  // Left uninitialised, so that a run which writes little touches only the pages it writes. A
  // moved-from buffer is empty, as a moved-from vector would be.
  struct Buffer {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;

    Buffer() = default;
    explicit Buffer(std::size_t n) : data(std::make_unique_for_overwrite<char[]>(n)), size(n) {}
    Buffer(Buffer&& other) noexcept : data(std::move(other.data)), size(std::exchange(other.size, 0)) {}
    Buffer& operator=(Buffer&& other) noexcept {
      data = std::move(other.data);
      size = std::exchange(other.size, 0);
      return *this;
    }
  };
  Buffer buffer_;
  std::size_t used_ = 0;
  std::uint64_t flushed_ = 0;
  std::uint64_t lines_ = 0;
  std::string memoryText_;
};

}  // namespace vantrix
