// Fixed-column line layouts as VANTRIX writes them, described for reading them back.
//
// A layout is a row of items from column 1: literal texts that must stand exactly as written, and
// fields of a fixed width. A field is an integer field (`Iw`), a fixed-point field (`Fw.d`) or a
// free text field (`Aw`). The same description serves the three output files and the console's
// summary, banner and event lines.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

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

}  // namespace vantrix::runfiles
