// Every described line of the program (lines/AllLines.h) with the reader's layout of it: for
// tools that take all of them, such as vantrix-report --describe.
#pragma once

#include <span>

#include "lines/LineDescription.h"
#include "runfiles/FixedLayout.h"

namespace vantrix::runfiles {

struct DescribedLayout {
  const lines::LineDescription* line;
  FixedLayout layout;
};

// In the order of lines::forEachLine: the files first, then the console's lines.
std::span<const DescribedLayout> describedLayouts();

}  // namespace vantrix::runfiles
