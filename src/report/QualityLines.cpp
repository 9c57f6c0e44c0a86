/*
 * Stores the words of coordinates lines in blocks made on demand and hands them over in batches.
 * add fills an entry, and publish then raises the count in state_ with release order. The acquire
 * load in forLine pairs with it, so a reader that sees the count also sees the entry and its block
 * pointer. finish publishes the remainder before it sets kEnded, or a waiting reader could be
 * turned away from the last lines.
 */
#include "report/QualityLines.h"

#include <algorithm>
#include <climits>

namespace vantrix::report {

QualityLines::QualityLines() : times_(kMostLines / kBlockLines), words_(kMostLines / kBlockLines) {}

void QualityLines::add(double timeH, const std::array<std::int16_t, 3>& words) {
  if (count_ < kMostLines) {
    const std::size_t block = count_ >> kBlockBits, at = count_ & (kBlockLines - 1);
    if (!times_[block]) {
      times_[block].reset(new std::int32_t[kBlockLines]);
      words_[block].reset(new Words[kBlockLines]);
    }
    // A time the steps cannot hold (no run lasts that long) matches no line.
    times_[block][at] = std::fabs(timeH) < kLargestTimeH
                            ? static_cast<std::int32_t>(std::llround(timeH * kStepsPerHour))
                            : INT32_MIN;
    words_[block][at] = words;
  }
  ++count_;
  if (count_ - published_ >= kPublishEvery) publish();
}

void QualityLines::publish() {
  const std::size_t n = std::min(count_, kMostLines);
  if (n == published_) return;
  // Adds the difference rather than storing the count, which would wipe out a kEnded set meanwhile
  // by abandon on another thread.
  state_.fetch_add(n - published_, std::memory_order_release);
  published_ = n;
  state_.notify_all();
}

void QualityLines::finish() {
  publish();
  abandon();
}

void QualityLines::abandon() {
  state_.fetch_or(kEnded, std::memory_order_release);
  state_.notify_all();
}

std::optional<QualitySample> QualityLines::forLine(std::size_t index, double timeH) const {
  if (index >= kMostLines || !(std::fabs(timeH) < kLargestTimeH)) return std::nullopt;
  std::uint64_t state = state_.load(std::memory_order_acquire);
  while ((state & ~kEnded) <= index) {
    if ((state & kEnded) != 0) return std::nullopt;
    state_.wait(state, std::memory_order_acquire);
    state = state_.load(std::memory_order_acquire);
  }
  const std::size_t block = index >> kBlockBits, at = index & (kBlockLines - 1);
  // One step either way allows for rounding: a stored 123456789 matches 12.3456788 to 12.3456790
  // h. INT32_MIN lies over 147 million steps from a time within the limit, so it never matches.
  const std::int64_t d = std::llround(timeH * kStepsPerHour) - times_[block][at];
  if (d < -1 || d > 1) return std::nullopt;
  const Words& w = words_[block][at];
  return QualitySample{timeH, w[0], w[1], w[2]};
}

}  // namespace vantrix::report
