// The navigation unit's words per coordinates line, handed from the thread that reads the
// recording to the writers of the CSV and the tracks while it reads: a writer asking for a line
// not yet read waits for it, and gets none once the read has ended without it.
//
// One thread appends (add, then finish); any number of threads read (forLine) meanwhile. The
// entries live in blocks that never move, so a reader needs no lock: the count of published
// entries (with the end flag in its top bit) is the one value both sides share.
#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vantrix::report {

// The raw words of one navigation sample, at its sample time (hours, the files' time scale).
struct QualitySample {
  double timeH = 0;
  std::int16_t status = 0, fom = 0, mode = 0;
};

class QualityLines {
 public:
  static constexpr double kStepsPerHour = 1e7;    // a time is kept in steps of the files' last digit
  static constexpr double kLargestTimeH = 200.0;  // the steps fit 32 bits
  // Lines past this many get no words (a coordinates file of some 180 GB).
  static constexpr std::size_t kMostLines = std::size_t{1} << 31;

  QualityLines();
  QualityLines(const QualityLines&) = delete;
  QualityLines& operator=(const QualityLines&) = delete;

  // The appending thread: the next line's sample time and words (status, fom, mode).
  void add(double timeH, const std::array<std::int16_t, 3>& words);
  // The appending thread: no more lines. Readers waiting for a line get their answer.
  void finish();
  // Any thread: no reader waits any longer (the report stops early); later lines are not read.
  void abandon();

  // The words of the coordinates line with this index and time, when the recording gave the file
  // that line (its time printed to 1e-7 h matches). Waits until that line has been added or the
  // read has ended.
  std::optional<QualitySample> forLine(std::size_t index, double timeH) const;

  // Lines added; once finish() has returned.
  std::size_t size() const { return count_; }

 private:
  static constexpr unsigned kBlockBits = 16;
  static constexpr std::size_t kBlockLines = std::size_t{1} << kBlockBits;
  static constexpr std::size_t kPublishEvery = 4096;  // lines added between wake-ups of readers
  static constexpr std::uint64_t kEnded = std::uint64_t{1} << 63;
  using Words = std::array<std::int16_t, 3>;
  void publish();

  // Sized once, so that their pointers never move. A time is in steps of 1e-7 h (INT32_MIN for
  // one the steps cannot hold); times and words apart, 10 bytes a line.
  std::vector<std::unique_ptr<std::int32_t[]>> times_;
  std::vector<std::unique_ptr<Words[]>> words_;
  // Entries published, kEnded once no more come.
  alignas(128) mutable std::atomic<std::uint64_t> state_{0};
  // The appending thread's own, written at every line: on a cache line apart from what the
  // readers read at every line (the blocks' pointers above).
  alignas(128) std::size_t count_ = 0;
  std::size_t published_ = 0;
};

}  // namespace vantrix::report
