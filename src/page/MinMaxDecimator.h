// Thins a time series of several columns to a bounded number of points while keeping its
// envelope: the samples fall into buckets of consecutive rows, and each bucket gives, for every
// column, its smallest and its largest value, in the order they came.
//
// Works in one pass with bounded memory: when the buckets are full, neighbours are merged in
// pairs and each bucket takes twice as many rows from then on. A run of millions of rows ends
// with between maxBuckets and 2 x maxBuckets buckets, at most two points each (plus one bucket
// per break).
//
// A break (a gap in the data: a GPS outage, a dropout) starts a new bucket that is never merged
// with the one before it, and the result holds a row of NaN between the two, so that a plot
// draws no line across the gap.
#pragma once

#include <cstddef>
#include <vector>

namespace vantrix::page {

struct DecimatedSeries {
  std::vector<double> x;                     // ascending times
  std::vector<std::vector<double>> columns;  // one per column, NaN where a value is missing
  std::size_t rows = 0;                      // rows that went in
  std::size_t rowsPerBucket = 1;             // about 1 of this many rows is shown
};

// Cache-line aligned: written on every line by one thread while its neighbours belong to others.
class alignas(128) MinMaxDecimator {
 public:
  MinMaxDecimator(std::size_t columns, std::size_t maxBuckets = 1000);

  // One row: its time and `columns` values (NaN for a missing value). Rows without a time are
  // left out; a time earlier than the one before is taken as that one, so the result's times
  // never go back.
  void add(double x, const double* values);
  // The next row lies across a gap from the last one.
  void breakBefore() { breakPending_ = rows_ > 0; }
  std::size_t rows() const { return rows_; }
  // Rows per bucket now: the result shows about 1 of this many rows (1 when nothing is thinned).
  std::size_t rowsPerBucket() const { return rowsPerBucket_; }
  DecimatedSeries result() const;

 private:
  struct Extreme {
    double min, max;
    double xMin, xMax;  // where they were met
  };
  struct Bucket {
    double x0, x1;  // first and last time of its rows
    std::size_t rows;
    bool breakBefore = false;
  };
  void mergePairs();

  std::size_t columns_;
  std::size_t maxBuckets_;
  std::size_t rowsPerBucket_ = 1;
  std::size_t rows_ = 0;
  double lastX_ = 0;
  bool breakPending_ = false;
  std::vector<Bucket> buckets_;
  std::vector<Extreme> extremes_;  // buckets_.size() x columns_
};

}  // namespace vantrix::page
