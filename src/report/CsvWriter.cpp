#include "report/CsvWriter.h"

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

void CsvWriter::cells(const runfiles::RunLine* line, std::size_t count, bool& first) {
  for (std::size_t f = 0; f < count; ++f) {
    if (!first) out_.write(",");
    first = false;
    if (line != nullptr && !line->fields[f].missing()) out_.write(line->fields[f].trimmed());
  }
}

void CsvWriter::add(const MergedRow& row) {
  bool first = true;
  cells(row.coo, runfiles::coo::count, first);
  if (velocities_) cells(row.vel, runfiles::vel::count, first);
  if (verticalTest_) cells(row.test, runfiles::test::count, first);
  out_.write("\n");
  ++rows_;
}

}  // namespace vantrix::report
