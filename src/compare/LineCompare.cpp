/*
 * Finds where two lines part, copies a stream's current line for a report, and gathers unmatched
 * lines into ranges while counting them in the FileComparison.
 */
#include "compare/LineCompare.h"

#include <algorithm>

namespace vantrix::compare {

std::size_t firstDifferingIndex(std::string_view a, std::string_view b) {
  // Cut to the shorter length so that mismatch does not read past the end of `b`; "abc" against
  // "abcd" gives 3.
  std::size_t n = std::min(a.size(), b.size());
  return static_cast<std::size_t>(
      std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first - a.begin());
}

ShownLine shown(const LineStream& stream) {
  if (stream.atEnd()) return {};
  return {stream.line().number, std::string(stream.line().text), stream.line().crlf};
}

void OnlyInOneLog::add(Side side, std::size_t line, std::string_view time) {
  (side == Side::Old ? out_.onlyInOld : out_.onlyInNew) += 1;
  bool continues = any_ && lastSide_ == side && lastLine_ + 1 == line;
  any_ = true;
  lastSide_ = side;
  lastLine_ = line;
  if (continues) {
    // Extends the last range kept; a range that was left out stays left out.
    if (!out_.onlyRanges.empty() && out_.onlyRanges.back().side == side &&
        out_.onlyRanges.back().lastLine + 1 == line) {
      out_.onlyRanges.back().lastLine = line;
      out_.onlyRanges.back().lastTime = std::string(time);
    }
    return;
  }
  if (out_.onlyRanges.size() < FileComparison::kMaxRanges) {
    out_.onlyRanges.push_back({side, line, line, std::string(time), std::string(time)});
  } else {
    ++out_.onlyRangesLeftOut;
  }
}

}  // namespace vantrix::compare
