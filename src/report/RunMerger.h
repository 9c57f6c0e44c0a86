// Walks the three files of a run together and pairs their lines by output step.
//
// Each output step writes one line to each file, but the velocity and test lines carry the mean
// time of the samples averaged into them, which lies after the previous coordinates line and no
// later than the coordinates line of the same step. A velocity line is paired with the first
// coordinates line at or after its time, when that line is the next one; test lines pair with
// velocity lines of the same time. Lines that find no partner (a cut file, a line left out at the
// start time, files from different runs) stand in rows of their own.
#pragma once

#include <cstddef>

#include "runfiles/RunFileReader.h"

namespace vantrix::report {

struct MergedRow {
  const runfiles::RunLine* coo = nullptr;  // null when the row has no coordinates line
  const runfiles::RunLine* vel = nullptr;
  const runfiles::RunLine* test = nullptr;
};

class RunMerger {
 public:
  // `vel` and `test` may be null (files absent).
  RunMerger(runfiles::RunFileReader* coo, runfiles::RunFileReader* vel, runfiles::RunFileReader* test);

  // The next row; its lines stay valid until the next call. False when all files are read.
  bool next(MergedRow& row);

  // Velocity or test lines that found no coordinates line although the run has one.
  std::size_t unpairedLines() const { return unpaired_; }

 private:
  struct Source {
    runfiles::RunFileReader* reader = nullptr;
    runfiles::RunLine line;
    bool has = false;      // `line` holds an unconsumed line
    bool consumed = true;  // the line went into the previous row: read the next one first
  };
  void advance(Source& source);

  Source coo_, vel_, test_;
  double previousCooTime_;
  std::size_t unpaired_ = 0;
};

}  // namespace vantrix::report
