/*
 * Takes a stamp and a SHA-256 from an open descriptor, the digest on a worker thread if it is not
 * known yet. The worker writes digest_ without a lock, so it may be read only after the join in
 * take(). The descriptor must stay open until take() or abandon() has returned.
 */
#include "job/RecordingFacts.h"

#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

namespace vantrix::job {

std::optional<FileStamp> stampOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  std::tm tm{};
  if (::gmtime_r(&st.st_mtim.tv_sec, &tm) == nullptr) return std::nullopt;
  char seconds[32];
  std::strftime(seconds, sizeof seconds, "%Y-%m-%dT%H:%M:%S", &tm);
  char text[48];
  // Stamps are compared as text, so the nanoseconds are padded: 5000000 becomes ".005000000Z".
  std::snprintf(text, sizeof text, "%s.%09ldZ", seconds, static_cast<long>(st.st_mtim.tv_nsec));
  return FileStamp{static_cast<std::uint64_t>(st.st_size), text};
}

std::optional<std::string> sha256OfFile(int fd, const std::atomic<bool>& stop) {
  sha256_ctx context;
  sha256_init(&context);
  std::vector<std::uint8_t> buffer(1 << 20);
  bool complete = false;
  off_t offset = 0;
  while (!stop.load(std::memory_order_relaxed)) {
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Only a read of 0 bytes, the end of the file, makes the digest valid; an error or a stop
      // leaves complete false.
      complete = got == 0;
      break;
    }
    sha256_update(&context, static_cast<std::size_t>(got), buffer.data());
    offset += got;
  }
  if (!complete) return std::nullopt;
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0xF];
  }
  return hex;
}

BackgroundDigest::BackgroundDigest(int fd, std::optional<std::string> known) : digest_(std::move(known)) {
  if (!digest_) thread_ = std::thread([this, fd] { digest_ = sha256OfFile(fd, stop_); });
}

BackgroundDigest::~BackgroundDigest() { abandon(); }

std::optional<std::string> BackgroundDigest::take() {
  if (thread_.joinable()) thread_.join();
  return digest_;
}

void BackgroundDigest::abandon() {
  // The worker looks at the flag between reads of at most 1 MiB, so the join is short. After
  // take() nothing is left to join.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace vantrix::job
