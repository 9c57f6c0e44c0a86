// An output file written under a temporary name beside its final one and renamed into place
// only by commit(), so that a failed report leaves no half-written file. Writes are buffered.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vantrix::report {

class StagedFile {
 public:
  // Creates the temporary file for `finalPath`; throws ReportError when it cannot.
  explicit StagedFile(std::string finalPath);
  ~StagedFile();  // removes the temporary file unless committed
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  void write(std::string_view text) {
    if (buffer_.size() - used_ < text.size()) flushFor(text.size());
    text.copy(buffer_.data() + used_, text.size());
    used_ += text.size();
  }
  // Room for up to `n` bytes; hand them over with wrote(count).
  char* room(std::size_t n) {
    if (buffer_.size() - used_ < n) flushFor(n);
    return buffer_.data() + used_;
  }
  void wrote(std::size_t n) { used_ += n; }

  // Writes out and closes the temporary file (throws ReportError on failure); rename() then
  // moves it into place. Renaming is separate so that all files are complete before any moves.
  void close();
  void rename();
  std::uint64_t size() const { return written_; }
  const std::string& finalPath() const { return finalPath_; }

 private:
  void flushFor(std::size_t n);

  std::string finalPath_;
  std::string tempPath_;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  bool renamed_ = false;
};

}  // namespace vantrix::report
