#include "runfiles/RunFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "runfiles/LineParse.h"

namespace vantrix::runfiles {
namespace {

// The longest line of a plain text file (a console) taken as a cut last line.
constexpr std::size_t kLongestPlainLine = 512;

}  // namespace

RunFileError::RunFileError(const std::string& file, std::size_t line, const std::string& reason)
    : files::FileError(line == 0 ? file + ": " + reason : file + ":" + std::to_string(line) + ": " + reason),
      file_(file),
      line_(line) {}

RunFileReader::RunFileReader(const std::string& path, const FixedLayout& layout, FieldCheck check,
                             std::size_t blockSize)
    : RunFileReader(path, blockSize) {
  // Only the address is kept, so the layout must outlive the reader.
  layout_ = &layout;
  check_ = check;
  fields_.resize(layout.fieldCount());
}

RunFileReader::RunFileReader(const std::string& path, std::size_t blockSize)
    : path_(path), layout_(nullptr), check_(FieldCheck::Full), block_(blockSize) {
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw RunFileError(path, 0, std::strerror(errno));
  struct stat info {};
  // Only a regular file has an end: a device or a pipe could be read for ever.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool directory = S_ISDIR(info.st_mode);
    ::close(fd);
    throw RunFileError(path, 0, directory ? "is a directory" : "not a regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  left_ = static_cast<std::uint64_t>(info.st_size);
  file_ = ::fdopen(fd, "rb");
  if (file_ == nullptr) {
    const int error = errno;
    ::close(fd);
    throw RunFileError(path, 0, std::strerror(error));
  }
}

RunFileReader::~RunFileReader() {
  if (file_ != nullptr) std::fclose(file_);
}

void RunFileReader::startAt(std::uint64_t offset, std::size_t linesBefore) {
  offset = std::min(offset, left_);
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
      ::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
    throw RunFileError(path_, 0, std::string("cannot be positioned: ") + std::strerror(errno));
  }
  left_ -= offset;
  lineNumber_ = linesBefore;
}

bool RunFileReader::fill() {
  if (atEnd_) return false;
  if (begin_ > 0) {
    std::memmove(block_.data(), block_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == block_.size()) {
    throw RunFileError(path_, lineNumber_ + 1,
                       "line longer than " + std::to_string(block_.size()) + " bytes");
  }
  // No further than the size the file had when opened: a file that grows meanwhile (a run still
  // writing) is read as it was, never followed.
  std::size_t room = block_.size() - end_;
  if (room > left_) room = static_cast<std::size_t>(left_);
  std::size_t got = room == 0 ? 0 : std::fread(block_.data() + end_, 1, room, file_);
  left_ -= got;
  if (got == 0) {
    if (std::ferror(file_)) throw RunFileError(path_, 0, std::string("read failed: ") + std::strerror(errno));
    atEnd_ = true;
    return false;
  }
  end_ += got;
  return true;
}

bool RunFileReader::nextText(RunLine& line) {
  const char* newline = nullptr;
  while (true) {
    newline = static_cast<const char*>(std::memchr(block_.data() + begin_, '\n', end_ - begin_));
    if (newline != nullptr) break;
    std::size_t searched = end_ - begin_;
    if (!fill()) {
      // Only a fragment no longer than a line can be the last line of a killed run; more is a
      // file without line ends (or with CR only), which no run writes.
      const std::size_t longest = layout_ != nullptr ? layout_->length() + 1 : kLongestPlainLine;
      if (searched > longest) {
        throw RunFileError(
            path_, lineNumber_ + 1,
            "no line end in the last " + std::to_string(searched) + " bytes (not a line of this file)");
      }
      if (searched > 0 && warning_.empty()) {
        warning_ = path_ + ":" + std::to_string(lineNumber_ + 1) + ": last line cut off (" +
                   std::to_string(searched) + " characters, no line end); left out";
        begin_ = end_;
      }
      return false;
    }
  }
  const char* start = block_.data() + begin_;
  std::size_t length = static_cast<std::size_t>(newline - start);
  begin_ += length + 1;
  ++lineNumber_;
  line.crlf = length > 0 && start[length - 1] == '\r';
  line.number = lineNumber_;
  line.text = std::string_view(start, line.crlf ? length - 1 : length);
  line.fields = {};
  return true;
}

bool RunFileReader::next(RunLine& line) {
  if (!nextText(line)) return false;
  if (!line.crlf) throw RunFileError(path_, lineNumber_, "line does not end with CR LF");
  if (layout_ == nullptr) return true;
  std::string_view text = line.text;
  if (check_ == FieldCheck::Full) {
    std::string why = parseLine(*layout_, text, fields_.data());
    if (!why.empty()) throw RunFileError(path_, lineNumber_, why);
  } else if (check_ == FieldCheck::TimeOnly ? !splitLine(*layout_, text, fields_.data())
                                            : !splitFirstField(*layout_, text, fields_.data())) {
    throw RunFileError(path_, lineNumber_, "not a line of the file's layout");
  }
  // With LineOnly just the first entry of fields_ is ever filled, so the span stops there.
  line.fields = check_ == FieldCheck::LineOnly ? std::span<const FieldText>(fields_.data(), 1)
                                               : std::span<const FieldText>(fields_);
  return true;
}

// True for a directory as well; false whenever stat fails, whatever the reason.
bool fileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

}  // namespace vantrix::runfiles
