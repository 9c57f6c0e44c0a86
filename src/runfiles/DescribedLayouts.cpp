/*
 * Builds the table of described lines and their layouts once, on the first call.
 */
#include "runfiles/DescribedLayouts.h"

#include <vector>

#include "lines/AllLines.h"

namespace vantrix::runfiles {

std::span<const DescribedLayout> describedLayouts() {
  // Static, so the returned span stays valid after the call.
  static const std::vector<DescribedLayout> all = [] {
    std::vector<DescribedLayout> out;
    lines::forEachLine([&out]<const lines::LineDescription & Line>() {
      out.push_back({&Line, describedLayout<Line>()});
    });
    return out;
  }();
  return all;
}

}  // namespace vantrix::runfiles
