// Lines written through a layout that is known at compile time: the notation is parsed by the
// compiler into a fixed sequence of items, each with its column, and the line is composed by code
// made for that sequence (every field's width and decimals a constant, no item interpreted at
// run time). Same notation, same rules and same sink calls as writeLayout: one description of
// the line either way.
//
// For the layouts of the output steps and the console sample line. A layout here has fields of
// fixed width only (no `A` without a width) and no `/`, and the call hands over at most as many
// values as it has fields; those are compile errors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "text/NotationScan.h"

#include "text/FieldFormat.h"
#include "text/FixedFieldPlan.h"
#include "text/LineLayout.h"
#include "text/TextSink.h"

namespace vantrix {

// A layout's notation as a template argument: writeCompiledLayout<kLine>(sink, values...).
template <std::size_t N>
struct LayoutNotation {
  char text[N]{};
  consteval LayoutNotation(const char (&notation)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = notation[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

namespace compiled {

using Kind = LineLayout::ItemKind;

struct Item {
  Kind kind = Kind::Literal;
  int width = 0;                 // columns of a field or a move; length of a literal
  int detail = 0;                // Iw.m: m; Fw.d: d
  std::size_t literalStart = 0;  // in Parsed::literals
};

// A malformed notation stops the compiler's evaluation here, so it does not compile.
constexpr void require(bool wellFormed) {
  if (!wellFormed) throw "malformed line layout";
}

template <std::size_t Items, std::size_t Chars>
struct Parsed {
  std::array<Item, Items> items{};
  std::size_t count = 0;
  std::array<char, Chars> literals{};
  std::size_t literalsUsed = 0;
};

using scan::isDigit;
using scan::readNumber;
using scan::skipBlanks;

// The grammar of LineLayout::parse, item for item (a test holds the two to the same items):
// hands every item to `addItem` and every character of a literal to `addLiteral`.
template <typename AddItem, typename AddLiteral>
constexpr void parse(std::string_view s, AddItem addItem, AddLiteral addLiteral) {
  std::size_t pos = 0;
  std::size_t literalsUsed = 0;
  skipBlanks(s, pos);
  while (pos < s.size()) {
    if (s[pos] == '"') {
      Item item{Kind::Literal, 0, 0, literalsUsed};
      ++pos;
      for (;;) {
        require(pos < s.size());
        if (s[pos] == '"') {
          if (pos + 1 < s.size() && s[pos + 1] == '"') {
            addLiteral(literalsUsed++, '"');
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        addLiteral(literalsUsed++, s[pos++]);
      }
      item.width = static_cast<int>(literalsUsed - item.literalStart);
      addItem(item);
    } else if (s[pos] == '/') {
      ++pos;
      addItem(Item{Kind::NewLine, 0, 0, 0});
    } else {
      int count = readNumber(s, pos);
      require(pos < s.size());
      const char letter = s[pos++];
      if (letter == 'X') {
        require(count >= 1 && count <= kMaxFieldWidth);
        addItem(Item{Kind::Skip, count, 0, 0});
      } else {
        if (count == -1) count = 1;
        require(count >= 1 && count <= 100);
        Item item{Kind::Text, 0, 0, 0};
        const int width = readNumber(s, pos);
        if (letter == 'A' && width == -1) {
          item.kind = Kind::TextAsIs;
        } else {
          require(width >= 1 && width <= kMaxFieldWidth);
          if (letter == 'I' || letter == 'F') {
            item.kind = letter == 'I' ? Kind::Integer : Kind::Fixed;
            if (pos < s.size() && s[pos] == '.') {
              ++pos;
              item.detail = readNumber(s, pos);
              require(item.detail >= 0 && item.detail <= width);
            } else if (letter == 'I') {
              item.detail = 1;
            } else {
              require(false);
            }
          } else if (letter != 'A') {
            require(false);
          }
          item.width = width;
        }
        for (int i = 0; i < count; ++i) addItem(item);
      }
    }
    skipBlanks(s, pos);
    if (pos < s.size()) {
      require(s[pos] == ',');
      ++pos;
      skipBlanks(s, pos);
    }
  }
}

constexpr std::size_t countItems(std::string_view s) {
  std::size_t n = 0;
  parse(
      s, [&n](Item) { ++n; }, [](std::size_t, char) {});
  return n;
}

template <std::size_t Items, std::size_t Chars>
constexpr Parsed<Items, Chars> parsed(std::string_view s) {
  Parsed<Items, Chars> out;
  parse(
      s, [&out](Item item) { out.items[out.count++] = item; },
      [&out](std::size_t at, char c) {
        out.literals[at] = c;
        out.literalsUsed = at + 1;
      });
  return out;
}

// One step of the line: what to write where, and which columns to blank before it.
struct Step {
  Kind kind = Kind::Literal;
  int width = 0;
  int detail = 0;
  std::size_t literalStart = 0;
  std::size_t column = 0;     // 0-based
  std::size_t blankFrom = 0;  // columns [blankFrom, column) passed over by moves
  std::size_t value = 0;      // index of the value a field takes
};

// The walk of writeLayout over a line with `values` values, done by the compiler: the steps that
// write something, the line's length, and the room writeLayout asks of the sink.
template <std::size_t Items>
struct Plan {
  std::array<Step, Items> steps{};
  std::size_t count = 0;
  std::size_t length = 0;
  std::size_t maxLineWidth = 0;
};

template <std::size_t Values, std::size_t Items, std::size_t Chars>
constexpr Plan<Items> plan(const Parsed<Items, Chars>& layout) {
  Plan<Items> out;
  std::size_t lineWidth = 0;
  std::size_t fields = 0;
  for (std::size_t i = 0; i < layout.count; ++i) {
    const Item& item = layout.items[i];
    require(item.kind != Kind::NewLine && item.kind != Kind::TextAsIs);  // not here
    lineWidth += static_cast<std::size_t>(item.width);
    if (lineWidth > out.maxLineWidth) out.maxLineWidth = lineWidth;
    if (item.kind != Kind::Literal && item.kind != Kind::Skip) ++fields;
  }
  require(Values <= fields);  // more would start the layout again on a new line

  std::size_t pos = 0;
  std::size_t highest = 0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < layout.count; ++i) {
    const Item& item = layout.items[i];
    if (item.kind == Kind::Skip) {
      pos += static_cast<std::size_t>(item.width);
      continue;
    }
    if (item.kind != Kind::Literal && next == Values) break;  // no value left: output stops here
    Step step{item.kind, item.width, item.detail, item.literalStart, pos, pos, 0};
    if (pos > highest) step.blankFrom = highest;
    if (item.kind != Kind::Literal) step.value = next++;
    out.steps[out.count++] = step;
    const std::size_t end = pos + static_cast<std::size_t>(item.width);
    if (end > highest) highest = end;
    pos = end;
  }
  out.length = highest;
  return out;
}

template <LayoutNotation Notation>
inline constexpr auto kParsed = parsed<countItems(Notation.view()), sizeof(Notation.text)>(Notation.view());

template <LayoutNotation Notation, std::size_t Values>
inline constexpr auto kPlan = plan<Values>(kParsed<Notation>);

// What writeLayout counts as room for text values.
template <typename T>
std::size_t textLength(const T& v) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>)
    return std::string_view(v).size();
  else
    return 0;
}

template <LayoutNotation Notation, std::size_t Values, std::size_t S, typename Tuple>
[[gnu::always_inline]] inline void writeStep(char* line, const Tuple& values) {
  constexpr Step step = kPlan<Notation, Values>.steps[S];
  if constexpr (step.blankFrom < step.column)
    std::memset(line + step.blankFrom, ' ', step.column - step.blankFrom);
  char* out = line + step.column;
  if constexpr (step.kind == Kind::Literal) {
    constexpr auto literal = [] {
      std::array<char, static_cast<std::size_t>(step.width)> text{};
      for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = kParsed<Notation>.literals[step.literalStart + i];
      return text;
    }();
    std::memcpy(out, literal.data(), literal.size());
  } else {
    const auto& v = std::get<step.value>(values);
    using V = std::remove_cvref_t<decltype(v)>;
    if constexpr (step.kind == Kind::Fixed) {
      static_assert(std::is_same_v<V, double>, "an F field takes a double");
      formatFixedField<step.width, step.detail>(out, v);
    } else if constexpr (step.kind == Kind::Integer) {
      static_assert(std::is_integral_v<V>, "an I field takes an integer");
      formatInteger(out, step.width, step.detail, static_cast<std::int64_t>(v));
    } else {
      static_assert(std::is_convertible_v<V, std::string_view>, "an A field takes a text");
      formatText(out, step.width, std::string_view(v));
    }
  }
}

template <LayoutNotation Notation, std::size_t Values, typename Tuple, std::size_t... S>
[[gnu::always_inline]] inline void writeSteps(char* line, const Tuple& values, std::index_sequence<S...>) {
  (writeStep<Notation, Values, S>(line, values), ...);
}

}  // namespace compiled

// Writes the values through the layout as one complete line, exactly as writeLayout would with
// LineLayout::parse(Notation): the same characters and the same room asked of the sink (so the
// sink flushes at the same lines).
template <LayoutNotation Notation, typename... Values>
void writeCompiledLayout(TextSink& sink, const Values&... values) {
  constexpr std::size_t kValues = sizeof...(Values);
  constexpr std::size_t kSteps = compiled::kPlan<Notation, kValues>.count;
  constexpr std::size_t kRoom = compiled::kPlan<Notation, kValues>.maxLineWidth;
  constexpr std::size_t kLength = compiled::kPlan<Notation, kValues>.length;
  const std::size_t textRoom = (std::size_t{0} + ... + compiled::textLength(values));
  char* line = sink.beginLine(kRoom + textRoom);
  compiled::writeSteps<Notation, kValues>(line, std::forward_as_tuple(values...),
                                          std::make_index_sequence<kSteps>{});
  sink.finishLine(kLength);
}

}  // namespace vantrix
