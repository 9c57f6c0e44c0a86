#include "files/StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

#include "files/FileError.h"

namespace vantrix::files {
namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 22;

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

StagedFile::~StagedFile() {
  stopWriter();
  if (fd_ >= 0) ::close(fd_);
  if (!renamed_) std::remove(tempPath_.c_str());
}

void StagedFile::writeAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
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
    writeAll(pending_.data(), pendingSize_);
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
  if (used_ > 0) {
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
      pendingSize_ = used_;
      busy_ = true;
    }
    changed_.notify_all();
    used_ = 0;
  }
  if (n > buffer_.size()) buffer_.resize(n);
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
