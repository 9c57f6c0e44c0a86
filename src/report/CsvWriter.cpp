#include "report/CsvWriter.h"

#include <cstring>

#include "runfiles/RunFileLayouts.h"

namespace vantrix::report {
namespace {

void header(StagedFile& out, const runfiles::FixedLayout& layout, bool& first) {
  for (std::size_t f = 0; f < layout.fieldCount(); ++f) {
    if (!first) out.write(",");
    first = false;
    out.write(layout.field(f).name);
  }
}

}  // namespace

CsvWriter::CsvWriter(StagedFile& out, bool velocities, bool verticalTest)
    : out_(out), velocities_(velocities), verticalTest_(verticalTest) {
  bool first = true;
  header(out_, runfiles::coordinatesFile().layout, first);
  if (velocities_) header(out_, runfiles::velocitiesFile().layout, first);
  if (verticalTest_) header(out_, runfiles::verticalTestFile().layout, first);
  out_.write("\n");
}

// Copies the row's cells straight into the file's buffer: a field's text without its padding
// (numbers are right-aligned, NaN and Inf left-aligned), nothing for a missing value.
char* CsvWriter::cells(const runfiles::RunLine* line, std::size_t count, char* out) {
  for (std::size_t f = 0; f < count; ++f) {
    if (f > 0 || out != rowStart_) *out++ = ',';
    if (line == nullptr) continue;
    const runfiles::FieldText& field = line->fields[f];
    if (field.missing()) continue;
    const char* p = field.raw.data();
    const char* end = p + field.raw.size();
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
  out = cells(row.coo, runfiles::coo::count, out);
  if (velocities_) out = cells(row.vel, runfiles::vel::count, out);
  if (verticalTest_) out = cells(row.test, runfiles::test::count, out);
  *out++ = '\n';
  out_.wrote(static_cast<std::size_t>(out - rowStart_));
  ++rows_;
}

}  // namespace vantrix::report
