#include "files/StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <thread>
#include <vector>

#include "files/FileError.h"

namespace vantrix::files {
namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 22;
// Direct writes go in whole blocks of this size, from buffers aligned to it (enough for every
// usual disk); the part block at a buffer's end waits for the next buffer.
constexpr std::size_t kBlock = 4096;
// From this much written on, a file counts as large.
constexpr std::uint64_t kDirectFrom = std::uint64_t{16} << 20;

// The temporary file's name pattern: ".NAME.XXXXXX" beside the final file, NAME cut so that the
// whole stays within a folder entry's 255 bytes.
std::string temporaryPattern(const std::string& finalPath) {
  std::size_t slash = finalPath.rfind('/');
  std::string dir = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  constexpr std::size_t kRoom = 255 - 8;  // '.', ".XXXXXX"
  if (name.size() > kRoom) name.resize(kRoom);
  return dir + "." + name + ".XXXXXX";
}

mode_t creationMask() {
  // umask() can only be read by setting it; files are made on one thread at a time here.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

StagedFile::StagedFile(std::string finalPath)
    : finalPath_(std::move(finalPath)), tempPath_(temporaryPattern(finalPath_)), buffer_(kBufferSize) {
  // mkostemp opens with O_CREAT | O_EXCL and a random name: a planted file or link fails it.
  fd_ = ::mkostemp(tempPath_.data(), O_CLOEXEC);
  if (fd_ < 0) throw FileError::fromErrno("cannot write " + finalPath_, errno);
  // The final file gets the permissions an ordinary new file would (mkostemp makes it private).
  ::fchmod(fd_, 0666 & ~creationMask());
}

void StagedFile::Block::resize(std::size_t size) {
  std::size_t rounded = (size + kBlock - 1) / kBlock * kBlock;
  if (rounded <= size_ && data_) return;
  char* grown = static_cast<char*>(std::aligned_alloc(kBlock, rounded == 0 ? kBlock : rounded));
  if (grown == nullptr) throw std::bad_alloc();
  if (data_) std::memcpy(grown, data_.get(), size_);
  data_.reset(grown);
  size_ = rounded == 0 ? kBlock : rounded;
}

StagedFile::~StagedFile() {
  stopWriter();
  if (fd_ >= 0) ::close(fd_);
  if (!renamed_) std::remove(tempPath_.c_str());
}

void StagedFile::setDirect(bool on) {
  int flags = ::fcntl(fd_, F_GETFL);
  direct_ = flags >= 0 && ::fcntl(fd_, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) == 0 && on;
}

void StagedFile::writeAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A file system may refuse a direct write it opened for (or this one's alignment): then
    // through the page cache as any other write.
    if (n < 0 && errno == EINVAL && direct_) {
      setDirect(false);
      continue;
    }
    if (n <= 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (error_.empty()) error_ = "cannot write " + finalPath_ + ": " + std::strerror(errno);
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void StagedFile::writerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return busy_ || stop_; });
    if (!busy_) return;
    lock.unlock();
    if (!directTried_ && written_ >= kDirectFrom) {
      directTried_ = true;
      setDirect(true);
    }
    writeAll(pending_.data(), pendingSize_);
    written_ += pendingSize_;
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

void StagedFile::waitIdle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return !busy_; });
}

void StagedFile::throwIfFailed() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!error_.empty()) throw FileError(error_);
}

void StagedFile::flushFor(std::size_t n) {
  // Whole blocks only, so that every write starts at a block's start in the file.
  const std::size_t whole = used_ / kBlock * kBlock;
  if (whole > 0) {
    if (!writer_.joinable()) {
      pending_.resize(buffer_.size());
      writer_ = std::thread([this] { writerLoop(); });
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      waitIdle(lock);
      if (!error_.empty()) throw FileError(error_);
      if (pending_.size() < buffer_.size()) pending_.resize(buffer_.size());
      buffer_.swap(pending_);
      std::memcpy(buffer_.data(), pending_.data() + whole, used_ - whole);
      pendingSize_ = whole;
      busy_ = true;
    }
    changed_.notify_all();
    used_ -= whole;
  }
  if (used_ + n > buffer_.size()) buffer_.resize(used_ + n);
}

void StagedFile::stopWriter() {
  if (!writer_.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    waitIdle(lock);
    stop_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void StagedFile::close() {
  if (fd_ < 0) return;
  stopWriter();
  throwIfFailed();
  if (direct_) setDirect(false);  // the last part block is no whole block
  writeAll(buffer_.data(), used_);
  used_ = 0;
  throwIfFailed();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw FileError::fromErrno("cannot write " + finalPath_, errno);
}

void StagedFile::rename() {
  close();
  if (std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
    throw FileError::fromErrno("cannot rename " + tempPath_ + " to " + finalPath_, errno);
  }
  renamed_ = true;
}

namespace {

std::string nameList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list.empty() ? "none" : list;
}

}  // namespace

void checkStaged(std::span<StagedFile* const> files) {
  for (StagedFile* file : files) file->close();
  // A folder in a file's place would fail its rename after others had moved: look first.
  for (StagedFile* file : files) {
    struct stat info {};
    if (::lstat(file->finalPath().c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      throw FileError("cannot write " + file->finalPath() +
                      ": a folder is in its place (no file was replaced)");
    }
  }
}

void commitStaged(std::span<StagedFile* const> files) {
  checkStaged(files);
  // Replacing a large earlier file frees its pages inside the rename: side by side, not in turn.
  std::vector<std::exception_ptr> errors(files.size());
  {
    std::vector<std::jthread> renames;
    for (std::size_t i = 0; i < files.size(); ++i) {
      renames.emplace_back([&errors, &files, i] {
        try {
          files[i]->rename();
        } catch (...) {
          errors[i] = std::current_exception();
        }
      });
    }
  }
  std::vector<std::string> fresh, earlier;
  std::string firstError;
  for (std::size_t i = 0; i < files.size(); ++i) {
    (files[i]->renamed() ? fresh : earlier).push_back(files[i]->finalPath());
    if (errors[i] && firstError.empty()) {
      try {
        std::rethrow_exception(errors[i]);
      } catch (const std::exception& error) {
        firstError = error.what();
      }
    }
  }
  if (!firstError.empty()) {
    throw FileError(firstError + "; new: " + nameList(fresh) + "; as they were: " + nameList(earlier));
  }
}

}  // namespace vantrix::files
