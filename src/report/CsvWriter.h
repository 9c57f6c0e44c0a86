// vantrix.csv: the run's three files side by side, one row per output step, a header row of
// column names with their units (time_h, lat_deg, ...), values as the files print them, empty
// cells for missing values, "." decimals, LF line ends.
#pragma once

#include "report/RunMerger.h"
#include "report/StagedFile.h"

namespace vantrix::report {

class CsvWriter {
 public:
  // Columns for the files the run has: the coordinates always, velocities and test columns
  // when those files are present.
  CsvWriter(StagedFile& out, bool velocities, bool verticalTest);
  void add(const MergedRow& row);
  std::size_t rows() const { return rows_; }

 private:
  void cells(const runfiles::RunLine* line, std::size_t count, bool& first);

  StagedFile& out_;
  bool velocities_, verticalTest_;
  std::size_t rows_ = 0;
};

}  // namespace vantrix::report
