// vantrix.csv: the run's three files side by side, one row per output step, a header row of
// column names with their units (time_h, lat_deg, ...), values as the files print them, empty
// cells for missing values, "." decimals, LF line ends.
#pragma once

#include "files/StagedFile.h"
#include "report/RunMerger.h"

#include <vector>

namespace vantrix::report {

using files::StagedFile;

class CsvWriter {
 public:
  // Columns for the files the run has: the coordinates always, velocities and test columns
  // when those files are present. Rows may come from readers of any FieldCheck: the cells are
  // cut from each line's text.
  CsvWriter(StagedFile& out, bool velocities, bool verticalTest);
  void add(const MergedRow& row);
  std::size_t rows() const { return rows_; }

 private:
  static constexpr std::size_t kMaxRow = 82 + 83 + 66 + 32;
  struct Column {
    std::size_t offset, width;
  };
  char* cells(const runfiles::RunLine* line, const std::vector<Column>& columns, char* out);

  StagedFile& out_;
  bool velocities_, verticalTest_;
  std::vector<Column> cooColumns_, velColumns_, testColumns_;
  std::size_t rows_ = 0;
  char* rowStart_ = nullptr;
};

}  // namespace vantrix::report
