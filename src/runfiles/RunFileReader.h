// Reads one of a run's text files line by line, splitting each line into its fields.
//
// The file is read in large blocks; a line and its fields point into the block and stay valid
// until the next call of next(). Memory stays bounded whatever the file's size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/FileError.h"
#include "runfiles/FieldText.h"
#include "runfiles/RunFileLayouts.h"

namespace vantrix::runfiles {

// A file that cannot be read, or a line that is not a line of its layout. `line` is 0 when the
// fault concerns the whole file. One of the companion programs' file errors.
class RunFileError : public files::FileError {
 public:
  RunFileError(const std::string& file, std::size_t line, const std::string& reason);
  const std::string& file() const { return file_; }
  std::size_t line() const { return line_; }

 private:
  std::string file_;
  std::size_t line_;
};

struct RunLine {
  std::size_t number = 0;             // line number, from 1
  std::string_view text;              // the line without its CR LF
  std::span<const FieldText> fields;  // one per field of the layout (empty from nextText)
  bool crlf = true;                   // ended by CR LF (false: by a bare LF; nextText only)
};

// How much of each line the reader checks and parses.
enum class FieldCheck {
  Full,      // every column checked, every value parsed
  TimeOnly,  // line length and line end checked, fields split at their columns and sorted into
             // numbers, "*", NaN and Inf by their first characters; only the first field (the
             // time) is checked and parsed. For a second pass over lines already checked.
  LineOnly,  // line length and line end checked, only the first field (the time) split and
             // parsed: RunLine::fields holds that one field. For readers that cut the line's
             // text themselves.
};

// Cache-line aligned: written on every line by one thread while its neighbours belong to others.
class alignas(128) RunFileReader {
 public:
  // Opens `path` for reading; throws RunFileError when it cannot.
  RunFileReader(const std::string& path, const FixedLayout& layout, FieldCheck check = FieldCheck::Full,
                std::size_t blockSize = std::size_t{1} << 22);
  // A reader of plain text lines (nextText only), for files of no fixed layout.
  explicit RunFileReader(const std::string& path, std::size_t blockSize = std::size_t{1} << 22);
  ~RunFileReader();
  RunFileReader(const RunFileReader&) = delete;
  RunFileReader& operator=(const RunFileReader&) = delete;

  // The next complete line, or false at the end of the file. Throws RunFileError for a line that
  // does not end with CR LF or is not a line of the layout, and for a failed read. A last line
  // without a line end (a run killed while writing) is not returned: warning() then says so.
  bool next(RunLine& line);

  // The next complete line as text, not split into fields and not checked against the layout;
  // it may end with CR LF or a bare LF (`crlf` tells which). For callers that split only the
  // lines they need (a comparison looks into a line only where it differs). Throws RunFileError
  // for a failed read; a cut last line is handled as by next().
  bool nextText(RunLine& line);

  // For a reader of one stretch of a file of fixed-length lines: reading starts at byte `offset`
  // (a line's start, or the end when beyond it), the line there numbered linesBefore + 1. Only
  // before the first line is read; throws RunFileError when the file cannot be positioned.
  void startAt(std::uint64_t offset, std::size_t linesBefore);

  // Empty, or the warning about a cut last line once next() has returned false.
  const std::string& warning() const { return warning_; }
  const std::string& path() const { return path_; }

 private:
  bool fill();  // reads more of the file behind the unread part; false at its end

  std::string path_;
  const FixedLayout* layout_;  // null for a reader of plain text lines
  FieldCheck check_;
  std::FILE* file_ = nullptr;
  std::vector<char> block_;
  std::size_t begin_ = 0;   // first unread byte in block_
  std::size_t end_ = 0;     // one past the last valid byte in block_
  std::uint64_t left_ = 0;  // bytes of the file (its size when opened) not yet read
  bool atEnd_ = false;
  std::size_t lineNumber_ = 0;
  std::vector<FieldText> fields_;
  std::string warning_;
};

// Whether a file exists at `path` (a run without velocities has no vantrix.vel).
bool fileExists(const std::string& path);

}  // namespace vantrix::runfiles
