#include "report/CsvWriter.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "runfiles/RunFileLayouts.h"

namespace vantrix::report {
namespace {

// The caller's flag is carried from one layout to the next, so a comma also stands between the
// last name of one file and the first name of the next.
void header(StagedFile& out, const runfiles::FixedLayout& layout, bool& first) {
  for (std::size_t f = 0; f < layout.fieldCount(); ++f) {
    if (!first) out.write(",");
    first = false;
    out.write(layout.field(f).name);
  }
}

std::vector<std::pair<std::size_t, std::size_t>> columnsOf(const runfiles::FixedLayout& layout) {
  std::vector<std::pair<std::size_t, std::size_t>> columns;
  std::size_t offset = 0;
  for (const runfiles::LayoutItem& item : layout.items()) {
    // A literal gives no column but still moves the offset: a field of width 8, a literal of 2
    // characters and a field of width 10 give (0, 8) and (10, 10).
    std::size_t width =
        item.type == runfiles::FieldType::Literal ? item.text.size() : static_cast<std::size_t>(item.width);
    if (item.type != runfiles::FieldType::Literal) columns.emplace_back(offset, width);
    offset += width;
  }
  return columns;
}

// An integer in decimal (a 16-bit word, or the seconds of a day).
char* writeInt(int value, char* out) { return std::to_chars(out, out + 11, value).ptr; }

}  // namespace

CsvRows::CsvRows(bool velocities, bool verticalTest, const std::optional<runfiles::CivilDate>& firstDay)
    : velocities_(velocities), verticalTest_(verticalTest) {
  if (firstDay) stamper_.emplace(*firstDay);
  auto take = [](const runfiles::FixedLayout& layout, std::vector<Column>& into) {
    for (auto [offset, width] : columnsOf(layout)) into.push_back({offset, width});
  };
  take(runfiles::coordinatesFile().layout, cooColumns_);
  take(runfiles::velocitiesFile().layout, velColumns_);
  take(runfiles::verticalTestFile().layout, testColumns_);
}

CsvWriter::CsvWriter(StagedFile& out, bool velocities, bool verticalTest,
                     const std::optional<runfiles::CivilDate>& firstDay)
    : out_(out), format_(velocities, verticalTest, firstDay) {
  bool first = true;
  header(out_, runfiles::coordinatesFile().layout, first);
  if (velocities) header(out_, runfiles::velocitiesFile().layout, first);
  if (verticalTest) header(out_, runfiles::verticalTestFile().layout, first);
  out_.write(",gps_time_iso,gps_seconds_of_day_s,nav_mode,fom1,fom2,fom3,mode_word,status_hex\n");
}

// Copies the row's cells straight into the file's buffer: a field's text without its padding
// (numbers are right-aligned, NaN and Inf left-aligned), nothing for a missing value ("*" or NaN).
char* CsvRows::cells(const runfiles::RunLine* line, const std::vector<Column>& columns, char* out) {
  for (std::size_t f = 0; f < columns.size(); ++f) {
    if (f > 0 || out != rowStart_) *out++ = ',';
    if (line == nullptr) continue;
    const char* p = line->text.data() + columns[f].offset;
    const char* end = p + columns[f].width;
    char c = *p == '-' ? p[1] : *p;
    if (c == '*' || c == 'N') continue;
    while (p < end && *p == ' ') ++p;
    while (end > p && end[-1] == ' ') --end;
    std::memcpy(out, p, static_cast<std::size_t>(end - p));
    out += end - p;
  }
  return out;
}

char* CsvRows::clock(const MergedRow& row, char* out) const {
  double t = std::numeric_limits<double>::quiet_NaN();
  for (const runfiles::RunLine* line : {row.coo, row.vel, row.test}) {
    if (line && std::isnan(t)) t = line->fields[0].finite();
  }
  *out++ = ',';
  if (!(std::fabs(t) <= 1e6)) return (*out++ = ',', out);
  if (stamper_) {
    char stamp[32];
    std::size_t length = stamper_->write(t, stamp);
    if (length > 0) {
      std::memcpy(out, stamp, length - 1);  // without the zone letter
      out += length - 1;
    }
  }
  *out++ = ',';
  // The same rounding to the millisecond as the stamp, so that both columns agree.
  long long ms = roundToInteger(t * 3600000.0) % 86400000;
  if (ms < 0) ms += 86400000;
  // to_chars, not snprintf: this runs once a row, and snprintf was a good part of the row's cost.
  out = writeInt(static_cast<int>(ms / 1000), out);
  *out++ = '.';
  *out++ = static_cast<char>('0' + ms % 1000 / 100);
  *out++ = static_cast<char>('0' + ms % 100 / 10);
  *out++ = static_cast<char>('0' + ms % 10);
  return out;
}

char* CsvRows::qualityCells(const QualitySample* quality, char* out) {
  if (quality == nullptr) {
    std::memcpy(out, ",,,,,,", 6);
    return out + 6;
  }
  *out++ = ',';
  const char* mode = qualityModeText(quality->status);
  std::size_t length = std::strlen(mode);
  std::memcpy(out, mode, length);
  out += length;
  // The digits of a negative word come out negative, as the console's arithmetic has them.
  for (int d = 0; d < 3; ++d) {
    *out++ = ',';
    out = writeInt(fomDigit(quality->fom, d), out);
  }
  *out++ = ',';
  out = writeInt(quality->mode, out);
  *out++ = ',';
  constexpr char kHex[] = "0123456789abcdef";
  const auto bits = static_cast<std::uint16_t>(quality->status);
  for (int shift = 12; shift >= 0; shift -= 4) *out++ = kHex[(bits >> shift) & 0xF];
  return out;
}

char* CsvRows::row(const MergedRow& row, const QualitySample* quality, char* out) {
  rowStart_ = out;
  out = cells(row.coo, cooColumns_, out);
  if (velocities_) out = cells(row.vel, velColumns_, out);
  if (verticalTest_) out = cells(row.test, testColumns_, out);
  out = clock(row, out);
  out = qualityCells(quality, out);
  *out++ = '\n';
  return out;
}

void CsvWriter::add(const MergedRow& row, const QualitySample* quality) {
  // A row is at most the files' line lengths plus a comma per field and its line end.
  char* start = out_.room(CsvRows::kMaxRow);
  out_.wrote(static_cast<std::size_t>(format_.row(row, quality, start) - start));
  ++rows_;
}

void CsvWriter::addRows(std::string_view text, std::size_t count) {
  out_.write(text);
  rows_ += count;
}

}  // namespace vantrix::report
