// Pieces shared by the comparison of run files and of consoles.
#pragma once

#include <cstddef>
#include <string_view>

#include "compare/Comparison.h"
#include "compare/LineStream.h"

namespace vantrix::compare {

// Index of the first character where `a` and `b` differ (the shorter one's length when one is
// the start of the other).
std::size_t firstDifferingIndex(std::string_view a, std::string_view b);

ShownLine shown(const LineStream& stream);

// Records lines found in one file only, joining consecutive lines of one side into a range.
class OnlyInOneLog {
 public:
  explicit OnlyInOneLog(FileComparison& out) : out_(out) {}
  void add(Side side, std::size_t line, std::string_view time);

 private:
  FileComparison& out_;
  bool any_ = false;
  Side lastSide_ = Side::Old;
  std::size_t lastLine_ = 0;
};

}  // namespace vantrix::compare
