// What identifies the bytes a run read: the recording's size, modification time and SHA-256. The
// digest is made on a thread of its own while the run reads the same file, so that the two share
// the reads from disk and the job takes hardly longer than the run.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace vantrix::job {

struct FileStamp {
  std::uint64_t size = 0;
  std::string modifiedUtc;  // ISO 8601 to the nanosecond, "2024-05-14T09:30:00.123456789Z"
  bool operator==(const FileStamp&) const = default;
};

// The stamp of an open file; empty when it cannot be taken.
std::optional<FileStamp> stampOf(int fd);

// SHA-256 of an open file's bytes as 64 lowercase hex digits, read with pread (so that another
// reader of the same descriptor keeps its offset); empty when the file cannot be read to its end
// or `stop` is set on the way.
std::optional<std::string> sha256OfFile(int fd, const std::atomic<bool>& stop);

// sha256OfFile on a thread of its own, from construction to take(); or, when the digest is known
// already, that digest and no thread.
class BackgroundDigest {
 public:
  explicit BackgroundDigest(int fd, std::optional<std::string> known = std::nullopt);
  ~BackgroundDigest();  // stops the digest when it was not taken
  BackgroundDigest(const BackgroundDigest&) = delete;
  BackgroundDigest& operator=(const BackgroundDigest&) = delete;

  std::optional<std::string> take();  // waits for the digest
  void abandon();                     // stops it and waits for the thread

 private:
  std::atomic<bool> stop_{false};
  std::optional<std::string> digest_;
  std::thread thread_;
};

}  // namespace vantrix::job
