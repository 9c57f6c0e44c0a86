// An output file written under a temporary name beside its final one and renamed into place at
// the end, so that a failed program leaves no half-written file. The temporary file is made with
// a name of its own that nobody can have planted (O_EXCL, so a symbolic link there is refused,
// never followed). commitStaged() puts a set of such files into place together.
//
// Writes are buffered; a full buffer goes to the system from a thread of the file's own while
// the caller fills the other buffer, so that composing lines and the kernel's copy overlap.
// Once a file has grown large, whole blocks of it go to the disk directly (O_DIRECT, where the
// file system takes it): putting a large file's pages into the page cache first costs more than
// the disk write on the machines this runs on, and nobody reads these files back right away.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vantrix::files {

// Cache-line aligned: written on every line by one thread while its neighbours belong to others.
class alignas(128) StagedFile {
 public:
  // Creates the temporary file for `finalPath`; throws FileError when it cannot.
  explicit StagedFile(std::string finalPath);
  ~StagedFile();  // removes the temporary file unless renamed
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

  // Writes out and closes the temporary file (throws FileError on failure); rename() then
  // moves it into place (throws FileError). Renaming is separate so that all files are complete
  // before any moves: commitStaged() does both for a set of files.
  void close();
  void rename();
  const std::string& finalPath() const { return finalPath_; }
  const std::string& temporaryPath() const { return tempPath_; }
  bool renamed() const { return renamed_; }

 private:
  void flushFor(std::size_t n);  // hands the buffer to the writer thread, room for n after
  void writerLoop();
  void writeAll(const char* data, std::size_t size);  // on the writer thread; keeps the error
  void setDirect(bool on);                            // O_DIRECT on or off; direct_ says whether it is on
  void waitIdle(std::unique_lock<std::mutex>& lock);
  void stopWriter();
  void throwIfFailed();

  // A buffer aligned to the disk's blocks, as direct writes need.
  class Block {
   public:
    explicit Block(std::size_t size = 0) { resize(size); }
    char* data() { return data_.get(); }
    std::size_t size() const { return size_; }
    void resize(std::size_t size);  // keeps the content
    void swap(Block& other) noexcept {
      data_.swap(other.data_);
      std::swap(size_, other.size_);
    }

   private:
    struct Free {
      void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> data_;
    std::size_t size_ = 0;
  };

  std::string finalPath_;
  std::string tempPath_;
  int fd_ = -1;
  Block buffer_;  // being filled by the caller
  std::size_t used_ = 0;
  bool renamed_ = false;

  // The writer thread and what it shares with the caller (under mutex_).
  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Block pending_;  // being written by the writer thread
  std::size_t pendingSize_ = 0;
  bool busy_ = false;
  bool stop_ = false;
  std::string error_;
  // Written by the writer thread; read by the caller only once it has stopped.
  std::uint64_t written_ = 0;
  bool directTried_ = false;
  bool direct_ = false;  // whole blocks go to the disk directly
};

// Closes every file, checks that each final name can take a file (no folder there), and only
// then renames them all. Throws FileError when any of that fails: before the renames nothing has
// changed; when a rename itself fails, the message names the files already new and those that
// still hold their earlier content.
void commitStaged(std::span<StagedFile* const> files);

// The first two steps of commitStaged alone (it repeats them at no cost): for a caller that has
// more to put in place between the check and the renames.
void checkStaged(std::span<StagedFile* const> files);

}  // namespace vantrix::files
