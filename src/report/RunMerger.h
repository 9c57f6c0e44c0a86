// Walks the three files of a run together and pairs their lines by output step.
//
// Each output step writes one line to each file, so the files pair line by line in order. The
// velocity and test lines carry the mean time of the samples averaged into them, which is no
// later than the coordinates line of the same step (it can lie before the previous one: around a
// GPS time gap the samples' times step back). So the times only show where a step has no
// velocity line: at the start time, the coordinates line of the first step may be written while
// its averaged time lies before the start and its velocity line is not. A velocity line later
// than the next coordinates line therefore leaves that line alone in its row. Test lines pair
// with velocity lines of the same time. Lines without a partner (a cut file) stand alone.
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
  std::size_t unpaired_ = 0;
};

}  // namespace vantrix::report
