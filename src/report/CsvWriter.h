// vantrix.csv: the run's three files side by side, one row per output step, a header row of
// column names with their units (time_h, lat_deg, ...), values as the files print them, empty
// cells for missing values, "." decimals, LF line ends. Two columns close each row: the row's
// time as a clock time, gps_time_iso "YYYY-MM-DDThh:mm:ss.sss" (GPS time, so no zone letter; the
// run's first day plus the sample time; empty when the date is unknown), and
// gps_seconds_of_day_s, seconds since the start of that day (both to the millisecond). The row's
// time is its coordinates line's, else its velocity or test line's. The navigation unit's words at
// the coordinates line's sample follow (empty without the recording): nav_mode (the console's mode
// text), fom1, fom2, fom3 (the figure-of-merit digits, 0 to 15), mode_word (decimal) and
// status_hex (the status word's four hexadecimal digits).
#pragma once

#include "files/StagedFile.h"
#include "report/NavQuality.h"
#include "report/RunMerger.h"
#include "report/TimeStamps.h"

#include <optional>
#include <string_view>
#include <vector>

namespace vantrix::report {

using files::StagedFile;

// The rows' text. One per thread: the stamper keeps the last day it wrote.
class CsvRows {
 public:
  // Columns for the files the run has: the coordinates always, velocities and test columns
  // when those files are present. Rows may come from readers of any FieldCheck: the cells are
  // cut from each line's text.
  CsvRows(bool velocities, bool verticalTest, const std::optional<runfiles::CivilDate>& firstDay);
  // Writes the row at `out`, at most kMaxRow bytes; returns its end.
  char* row(const MergedRow& row, const QualitySample* quality, char* out);
  static constexpr std::size_t kMaxRow = 82 + 83 + 66 + 32 + 48 + 40;

 private:
  struct Column {
    std::size_t offset, width;
  };
  char* cells(const runfiles::RunLine* line, const std::vector<Column>& columns, char* out);
  char* clock(const MergedRow& row, char* out) const;
  static char* qualityCells(const QualitySample* quality, char* out);

  bool velocities_, verticalTest_;
  std::vector<Column> cooColumns_, velColumns_, testColumns_;
  char* rowStart_ = nullptr;
  std::optional<TimeStamper> stamper_;
};

// Cache-line aligned: written on every line by one thread while its neighbours belong to others.
class alignas(128) CsvWriter {
 public:
  // Writes the header row for the files the run has.
  CsvWriter(StagedFile& out, bool velocities, bool verticalTest,
            const std::optional<runfiles::CivilDate>& firstDay = std::nullopt);
  void add(const MergedRow& row, const QualitySample* quality = nullptr);
  // Rows made elsewhere (with a copy of rowFormat()): `count` of them in `text`.
  void addRows(std::string_view text, std::size_t count);
  const CsvRows& rowFormat() const { return format_; }
  std::size_t rows() const { return rows_; }

 private:
  StagedFile& out_;
  CsvRows format_;
  std::size_t rows_ = 0;
};

}  // namespace vantrix::report
