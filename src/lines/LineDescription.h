// How a line of the system is described once: its layout in the notation (lines/Notation.h) and,
// for each value it carries, in order, the column's name, unit, label and meaning. The writers
// compose the line from the notation (text/DescribedLine.h), the readers of a finished run build
// their column tables from the same walk of it (runfiles/), and the campaign tools take the names
// and columns from here (vantrix-report --describe prints them all).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "lines/LineWalk.h"
#include "lines/Notation.h"

namespace vantrix::lines {

struct Column {
  std::string_view name;     // machine name, as in vantrix-report's CSV header: "lat_deg"
  std::string_view unit;     // for people: "deg", "m/s^2"; empty when it has none
  std::string_view label;    // short label of plots and tables: "lat"
  std::string_view meaning;  // what the value is, in a few words
};

struct LineDescription {
  std::string_view name;      // a file's name for a file's line ("vantrix.coo"), else what it is
  std::string_view notation;  // one complete line of fixed width
  std::span<const Column> columns;
};

// The notation of a described line as a template argument, and its walk with one value for each
// column: the steps that the compiled writer takes and that the readers check.
template <const LineDescription& Line>
inline constexpr LayoutNotation<Line.notation.size() + 1> kNotationOf{Line.notation};

template <const LineDescription& Line>
inline constexpr auto kWalkOf = kPlan<kNotationOf<Line>, Line.columns.size()>;

// The column named `name`: its index among the line's columns. A name the line has not does not
// compile where a constant is asked for.
constexpr std::size_t columnIndex(const LineDescription& line, std::string_view name) {
  for (std::size_t i = 0; i < line.columns.size(); ++i)
    if (line.columns[i].name == name) return i;
  require(false);
  return line.columns.size();
}

// Whether the description holds together: it walks as a fixed line with one value per column
// (kWalkOf does not compile otherwise), every column has a name, and no two share one.
template <const LineDescription& Line>
consteval bool wellDescribed() {
  (void)kWalkOf<Line>;
  for (std::size_t i = 0; i < Line.columns.size(); ++i) {
    if (Line.columns[i].name.empty()) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (Line.columns[i].name == Line.columns[j].name) return false;
  }
  return true;
}

}  // namespace vantrix::lines
