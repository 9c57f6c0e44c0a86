/*
 * Turns merged output steps into comma-separated rows by cutting each cell straight out of the
 * fixed-width line text. The constructor works out once where the fields of each layout start and
 * how wide they are, then writes the header row. After that, add reserves room in the staged file,
 * has cells fill it for one source line after another, and reports the length really used. The
 * same two flags choose the files for the header and for the rows, so names and cells stay under
 * each other.
 */
#include "report/CsvWriter.h"

#include <cstring>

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

}  // namespace

CsvWriter::CsvWriter(StagedFile& out, bool velocities, bool verticalTest)
    : out_(out), velocities_(velocities), verticalTest_(verticalTest) {
  auto take = [](const runfiles::FixedLayout& layout, std::vector<Column>& into) {
    for (auto [offset, width] : columnsOf(layout)) into.push_back({offset, width});
  };
  take(runfiles::coordinatesFile().layout, cooColumns_);
  take(runfiles::velocitiesFile().layout, velColumns_);
  take(runfiles::verticalTestFile().layout, testColumns_);
  bool first = true;
  header(out_, runfiles::coordinatesFile().layout, first);
  if (velocities_) header(out_, runfiles::velocitiesFile().layout, first);
  if (verticalTest_) header(out_, runfiles::verticalTestFile().layout, first);
  out_.write("\n");
}

// Copies the row's cells straight into the file's buffer: a field's text without its padding
// (numbers are right-aligned, NaN and Inf left-aligned), nothing for a missing value ("*" or NaN).
char* CsvWriter::cells(const runfiles::RunLine* line, const std::vector<Column>& columns, char* out) {
  for (std::size_t f = 0; f < columns.size(); ++f) {
    // The comparison with the row's start puts a comma before the first cell of the second and
    // third file, but not before the first cell of the row.
    if (f > 0 || out != rowStart_) *out++ = ',';
    // A step without a line in this file still gets its commas, so the columns after it keep their
    // places.
    if (line == nullptr) continue;
    const char* p = line->text.data() + columns[f].offset;
    const char* end = p + columns[f].width;
    // One leading minus is skipped, so "-NaN" counts as missing just as "NaN" does, while "Inf" is
    // copied as text.
    char c = *p == '-' ? p[1] : *p;
    if (c == '*' || c == 'N') continue;
    while (p < end && *p == ' ') ++p;
    while (end > p && end[-1] == ' ') --end;
    std::memcpy(out, p, static_cast<std::size_t>(end - p));
    out += end - p;
  }
  return out;
}

void CsvWriter::add(const MergedRow& row) {
  // A row is at most the files' line lengths plus a comma per field and its line end.
  char* out = out_.room(kMaxRow);
  rowStart_ = out;
  out = cells(row.coo, cooColumns_, out);
  if (velocities_) out = cells(row.vel, velColumns_, out);
  if (verticalTest_) out = cells(row.test, testColumns_, out);
  *out++ = '\n';
  out_.wrote(static_cast<std::size_t>(out - rowStart_));
  ++rows_;
}

}  // namespace vantrix::report
