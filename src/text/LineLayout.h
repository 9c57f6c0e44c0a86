// Line layouts in the field notation ("text", Iw, Iw.m, Fw.d, Aw, A, nX, /, repeat counts) and
// the two writers that every line of the system goes through.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lines/Notation.h"
#include "text/TextSink.h"

namespace vantrix {

// One value handed to a layout or a list line: an integer, a double or a text.
struct FieldValue {
  enum class Kind : std::uint8_t { Integer, Real, Text };

  FieldValue(std::int64_t v) : kind(Kind::Integer), integer(v) {}
  FieldValue(std::int32_t v) : kind(Kind::Integer), integer(v) {}
  FieldValue(std::int16_t v) : kind(Kind::Integer), integer(v) {}
  FieldValue(std::int8_t v) : kind(Kind::Integer), integer(v) {}
  FieldValue(double v) : kind(Kind::Real), real(v) {}
  FieldValue(std::string_view v) : kind(Kind::Text), text(v) {}
  FieldValue(const char* v) : kind(Kind::Text), text(v) {}

  Kind kind;
  std::int64_t integer = 0;
  double real = 0.0;
  std::string_view text;
};

class LineLayout {
 public:
  using ItemKind = lines::ItemKind;

  struct Item {
    ItemKind kind;
    std::uint16_t width = 0;   // columns of a field, or of a move
    std::uint16_t detail = 0;  // Iw.m: m; Fw.d: d
    std::string literal;
  };

  // Parses the notation (lines/Notation.h), items separated by commas, for example
  //   " hdr date: ", I4, 2I3, " firstday", I3
  // A repeat count before a field becomes that many items. Throws std::invalid_argument on a
  // malformed layout (layouts are fixed in the program, so that is a programming error). The
  // program's layouts are namespace-scope constants, parsed when it starts: a malformed one stops
  // every run, and every test, before anything is read. (The sample lines' layouts are parsed by
  // the compiler instead, CompiledLayout.h: a malformed one does not build.)
  [[nodiscard]] static LineLayout parse(std::string_view notation);

  std::span<const Item> items() const { return items_; }
  // The widest line the layout can make without text values (an upper bound).
  std::size_t maxLineWidth() const { return maxLineWidth_; }
  bool hasDataField() const { return hasDataField_; }

 private:
  std::vector<Item> items_;
  std::size_t maxLineWidth_ = 0;
  bool hasDataField_ = false;
};

// Writes the values through the layout as one or more complete lines.
void writeLayout(TextSink& sink, const LineLayout& layout, std::span<const FieldValue> values);
inline void writeLayout(TextSink& sink, const LineLayout& layout, std::initializer_list<FieldValue> values) {
  writeLayout(sink, layout, std::span<const FieldValue>(values.begin(), values.size()));
}

// Writes texts and integers as one line in the list layout.
void writeList(TextSink& sink, std::span<const FieldValue> items);
inline void writeList(TextSink& sink, std::initializer_list<FieldValue> items) {
  writeList(sink, std::span<const FieldValue>(items.begin(), items.size()));
}

}  // namespace vantrix
