/*
 * Collects output in buffer_ and writes it to a temporary file that takes its final name in
 * rename(). flushFor() swaps the used buffer with pending_ and lets a writer thread write it while
 * the caller fills the other. The writer reads pending_ without the lock, so nobody else may touch
 * it while busy_ is set. Its errors wait in error_ until the caller's next flushFor() or close()
 * throws them.
 */
#include "report/StagedFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "report/ReportError.h"

namespace vantrix::report {
namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 22;

// Stays in the final directory, since a rename cannot cross file systems. For out/track.kml and
// process 42 it gives out/.track.kml.part-42.
std::string temporaryName(const std::string& finalPath) {
  std::size_t slash = finalPath.rfind('/');
  std::string dir = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  return dir + "." + name + ".part-" + std::to_string(getpid());
}

}  // namespace

StagedFile::StagedFile(std::string finalPath)
    : finalPath_(std::move(finalPath)), tempPath_(temporaryName(finalPath_)), buffer_(kBufferSize) {
  fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) throw ReportError("cannot write " + finalPath_ + ": " + std::strerror(errno));
}

StagedFile::~StagedFile() {
  stopWriter();
  if (fd_ >= 0) ::close(fd_);
  if (!renamed_) std::remove(tempPath_.c_str());
}

void StagedFile::writeAll(const char* data, std::size_t size) {
  // write() may take only part of the data, so the loop goes on from where it stopped.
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
  if (!error_.empty()) throw ReportError(error_);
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
      if (!error_.empty()) throw ReportError(error_);
      // buffer_ may have grown for a large request; the swap must not hand back a smaller one.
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
  // An earlier failed block must stop the file here, before the rest is written after it.
  throwIfFailed();
  writeAll(buffer_.data(), used_);
  used_ = 0;
  throwIfFailed();
  int fd = fd_;
  // Cleared first, so that the destructor does not close the descriptor again if this throws.
  fd_ = -1;
  if (::close(fd) != 0) throw ReportError("cannot write " + finalPath_ + ": " + std::strerror(errno));
}

void StagedFile::rename() {
  close();
  if (std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
    throw ReportError("cannot write " + finalPath_ + ": " + std::strerror(errno));
  }
  renamed_ = true;
}

}  // namespace vantrix::report
