/*
 * Reduces rows to the extremes of each bucket as they stream in, then lays the buckets out as plot
 * points. Rows enter through add, which fills the last bucket and has mergePairs make room when
 * the limit is reached; result only reads, so more rows may follow it. Buckets and extremes are
 * parallel vectors, the extremes of bucket b starting at b * columns_, so both must grow and
 * shrink together.
 */
#include "page/MinMaxDecimator.h"

#include <cmath>
#include <limits>

namespace vantrix::page {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// NaN in min or max means no value met yet, so the first real value sets both. The comparisons are
// strict: of equal values, the first one passed in keeps its time.
void include(double& min, double& xMin, double& max, double& xMax, double value, double x) {
  if (std::isnan(value)) return;
  if (std::isnan(min) || value < min) {
    min = value;
    xMin = x;
  }
  if (std::isnan(max) || value > max) {
    max = value;
    xMax = x;
  }
}

}  // namespace

MinMaxDecimator::MinMaxDecimator(std::size_t columns, std::size_t maxBuckets)
    : columns_(columns), maxBuckets_(maxBuckets < 1 ? 1 : maxBuckets) {
  buckets_.reserve(2 * maxBuckets_ + 1);
  extremes_.reserve((2 * maxBuckets_ + 1) * columns_);
}

void MinMaxDecimator::add(double x, const double* values) {
  if (std::isnan(x)) return;
  // A plot needs its times in order; a time that steps back (the averaged times of the velocity
  // files can, around a GPS time gap) is drawn at the time before it.
  if (rows_ > 0 && x < lastX_) x = lastX_;
  lastX_ = x;
  if (buckets_.empty() || buckets_.back().rows >= rowsPerBucket_ || breakPending_) {
    // Merging comes before the new bucket is added, as it moves and shrinks both vectors. With
    // maxBuckets 2, the fifth row finds four one-row buckets, leaves two of two rows and opens a
    // third.
    if (buckets_.size() >= 2 * maxBuckets_) mergePairs();
    buckets_.push_back({x, x, 0, breakPending_});
    breakPending_ = false;
    extremes_.resize(extremes_.size() + columns_, Extreme{kNaN, kNaN, kNaN, kNaN});
  }
  Bucket& bucket = buckets_.back();
  bucket.x1 = x;
  ++bucket.rows;
  Extreme* extremes = extremes_.data() + (buckets_.size() - 1) * columns_;
  for (std::size_t c = 0; c < columns_; ++c) {
    Extreme& e = extremes[c];
    include(e.min, e.xMin, e.max, e.xMax, values[c], x);
  }
  ++rows_;
}

void MinMaxDecimator::mergePairs() {
  std::size_t merged = 0;
  for (std::size_t b = 0; b < buckets_.size(); ++merged) {
    Bucket bucket = buckets_[b];
    std::vector<Extreme> columns(extremes_.begin() + static_cast<std::ptrdiff_t>(b * columns_),
                                 extremes_.begin() + static_cast<std::ptrdiff_t>((b + 1) * columns_));
    // Never across a break: the bucket after one stays the first of its own.
    bool pair = b + 1 < buckets_.size() && !buckets_[b + 1].breakBefore;
    if (pair) {
      const Bucket& next = buckets_[b + 1];
      bucket.x1 = next.x1;
      bucket.rows += next.rows;
      for (std::size_t c = 0; c < columns_; ++c) {
        const Extreme& e = extremes_[(b + 1) * columns_ + c];
        include(columns[c].min, columns[c].xMin, columns[c].max, columns[c].xMax, e.min, e.xMin);
        include(columns[c].min, columns[c].xMin, columns[c].max, columns[c].xMax, e.max, e.xMax);
      }
    }
    b += pair ? 2 : 1;
    // Compacting in place works because merged never passes b: a write lands only on buckets
    // already read.
    buckets_[merged] = bucket;
    for (std::size_t c = 0; c < columns_; ++c) extremes_[merged * columns_ + c] = columns[c];
  }
  buckets_.resize(merged);
  extremes_.resize(merged * columns_);
  rowsPerBucket_ *= 2;
}

DecimatedSeries MinMaxDecimator::result() const {
  DecimatedSeries out;
  out.columns.resize(columns_);
  out.rows = rows_;
  out.rowsPerBucket = rowsPerBucket_;
  for (std::size_t b = 0; b < buckets_.size(); ++b) {
    const Bucket& bucket = buckets_[b];
    const Extreme* extremes = extremes_.data() + b * columns_;
    bool single = bucket.rows == 1 || bucket.x0 == bucket.x1;
    if (bucket.breakBefore && b > 0) {
      // The NaN row needs a time of its own between the two buckets: from 10.0 to 10.4 it gets
      // 10.2.
      out.x.push_back(buckets_[b - 1].x1 + (bucket.x0 - buckets_[b - 1].x1) / 2);
      for (std::vector<double>& column : out.columns) column.push_back(kNaN);
    }
    out.x.push_back(bucket.x0);
    if (!single) out.x.push_back(bucket.x1);
    for (std::size_t c = 0; c < columns_; ++c) {
      const Extreme& e = extremes[c];
      std::vector<double>& column = out.columns[c];
      // Each branch must push as many values as x received times. The two extremes go to the
      // bucket's ends, and their own times only settle the order: a maximum at 3.1 and a minimum
      // at 3.4 in a bucket from 3.0 to 3.5 are drawn at 3.0 and 3.5.
      if (single) {
        column.push_back(e.min);
      } else if (std::isnan(e.min)) {
        column.push_back(kNaN);
        column.push_back(kNaN);
      } else if (e.xMin <= e.xMax) {
        column.push_back(e.min);
        column.push_back(e.max);
      } else {
        column.push_back(e.max);
        column.push_back(e.min);
      }
    }
  }
  return out;
}

}  // namespace vantrix::page
