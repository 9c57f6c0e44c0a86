// The comparison as text for people: per file "identical" or where and by how much it differs.
#pragma once

#include <ostream>

#include "compare/Comparison.h"

namespace vantrix::compare {

void writeTextReport(const RunComparison& comparison, std::ostream& out);
// One file's part of it.
void writeFileReport(const FileComparison& file, std::ostream& out);

}  // namespace vantrix::compare
