// Fixed-column line layouts as VANTRIX writes them, described for reading them back.
//
// A layout is a row of items from column 1: literal texts that must stand exactly as written, and
// fields of a fixed width. A field is an integer field (`Iw`), a fixed-point field (`Fw.d`) or a
// free text field (`Aw`). The layouts of the three output files and of the console's summary,
// banner and event lines are made from the lines' one description (lines/), by the walk their
// writer takes: describedLayout<Line>().
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "lines/LineDescription.h"

namespace vantrix::runfiles {

enum class FieldType { Literal, Integer, Fixed, Text };

struct LayoutItem {
  FieldType type = FieldType::Literal;
  std::string_view text;   // the literal text (Literal only)
  int width = 0;           // columns of a field
  int decimals = 0;        // digits after the point (Fixed only)
  std::string_view name;   // machine name of the field, as in the CSV header: "lat_deg"
  std::string_view unit;   // unit for people: "deg", "m/s^2"; empty when it has none
  std::string_view label;  // short label for plots and tables: "lat"
};

constexpr LayoutItem literal(std::string_view text) { return {FieldType::Literal, text, 0, 0, {}, {}, {}}; }
constexpr LayoutItem fixed(int width, int decimals, std::string_view name, std::string_view unit,
                           std::string_view label) {
  return {FieldType::Fixed, {}, width, decimals, name, unit, label};
}
constexpr LayoutItem integer(int width, std::string_view name, std::string_view unit = {},
                             std::string_view label = {}) {
  return {FieldType::Integer, {}, width, 0, name, unit, label};
}
constexpr LayoutItem text(int width, std::string_view name) {
  return {FieldType::Text, {}, width, 0, name, {}, name};
}

// A whole line layout: its items and, derived from them, the line's length and its fields.
class FixedLayout {
 public:
  constexpr explicit FixedLayout(std::span<const LayoutItem> items) : items_(items) {
    for (const LayoutItem& item : items_) {
      if (item.type == FieldType::Literal) {
        length_ += item.text.size();
      } else {
        length_ += static_cast<std::size_t>(item.width);
        ++fieldCount_;
      }
    }
  }

  std::span<const LayoutItem> items() const { return items_; }
  // Characters of a complete line, without its line end.
  std::size_t length() const { return length_; }
  std::size_t fieldCount() const { return fieldCount_; }
  // The n-th field item (0-based), skipping literals.
  const LayoutItem& field(std::size_t n) const;
  // Index of the field named `name`, or fieldCount() when there is none.
  std::size_t fieldIndex(std::string_view name) const;

 private:
  std::span<const LayoutItem> items_;
  std::size_t length_ = 0;
  std::size_t fieldCount_ = 0;
};

namespace described {

inline constexpr auto kBlanks = [] {
  std::array<char, kMaxFieldWidth> blanks{};
  for (char& c : blanks) c = ' ';
  return blanks;
}();

constexpr std::size_t itemCount(const auto& walk) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < walk.count; ++i) n += walk.steps[i].blankFrom < walk.steps[i].column ? 2u : 1u;
  return n;
}

// The items of a described line, in the order its writer writes them: the columns a move passes
// over as a literal of blanks, each field with its column's name, unit and label.
template <const lines::LineDescription& Line>
constexpr auto items() {
  constexpr auto& walk = lines::kWalkOf<Line>;
  constexpr auto& parsed = lines::kParsed<lines::kNotationOf<Line>>;
  std::array<LayoutItem, itemCount(walk)> out{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < walk.count; ++i) {
    const lines::Step& step = walk.steps[i];
    if (step.blankFrom < step.column) {
      lines::require(step.column - step.blankFrom <= kBlanks.size());
      out[n++] = literal(std::string_view(kBlanks.data(), step.column - step.blankFrom));
    }
    if (step.kind == lines::ItemKind::Literal) {
      out[n++] = literal(
          std::string_view(parsed.literals.data() + step.literalStart, static_cast<std::size_t>(step.width)));
      continue;
    }
    const lines::Column& c = Line.columns[step.value];
    const FieldType type = step.kind == lines::ItemKind::Fixed     ? FieldType::Fixed
                           : step.kind == lines::ItemKind::Integer ? FieldType::Integer
                                                                   : FieldType::Text;
    out[n++] =
        LayoutItem{type, {}, step.width, type == FieldType::Fixed ? step.detail : 0, c.name, c.unit, c.label};
  }
  return out;
}

template <const lines::LineDescription& Line>
inline constexpr auto kItems = items<Line>();

}  // namespace described

// The layout of a described line, as its writer writes it with one value for each column.
template <const lines::LineDescription& Line>
constexpr FixedLayout describedLayout() {
  return FixedLayout(described::kItems<Line>);
}

}  // namespace vantrix::runfiles
