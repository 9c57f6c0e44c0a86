// A notation parsed by the compiler, and the walk of one line through it with a given number of
// values: which items are written, at which column, and how long the line gets. The compiled
// writer (text/CompiledLayout.h) composes its lines from this walk, and the readers of a run's
// files (runfiles/) build their column tables from the same walk, so a line is read back exactly
// where it was written.
//
// Only for lines of fixed width: a layout walked here has no `A` without a width and no `/`, and
// the values are at most as many as its fields; anything else does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "lines/Notation.h"

namespace vantrix::lines {

// A malformed notation or a layout that cannot be walked stops the compiler's evaluation here.
constexpr void require(bool wellFormed) {
  if (!wellFormed) throw "malformed line layout";
}

struct Item {
  ItemKind kind = ItemKind::Literal;
  int width = 0;                 // columns of a field or a move; length of a literal
  int detail = 0;                // Iw.m: m; Fw.d: d
  std::size_t literalStart = 0;  // in Parsed::literals
};

template <std::size_t Items, std::size_t Chars>
struct Parsed {
  std::array<Item, Items> items{};
  std::size_t count = 0;
  std::array<char, Chars> literals{};
  std::size_t literalsUsed = 0;

  constexpr std::string_view literal(const Item& item) const {
    return {literals.data() + item.literalStart, static_cast<std::size_t>(item.width)};
  }
};

// The grammar's handlers for the compiler: one counts the items, one fills the tables.
struct ItemCounter {
  std::size_t items = 0;
  constexpr void literalChar(char) {}
  constexpr void item(const NotationItem&) { ++items; }
  constexpr void malformed(const char*) { require(false); }
};

template <std::size_t Items, std::size_t Chars>
struct ItemTable {
  Parsed<Items, Chars>& out;
  constexpr void literalChar(char c) { out.literals[out.literalsUsed++] = c; }
  constexpr void item(const NotationItem& item) {
    const std::size_t start =
        item.kind == ItemKind::Literal ? out.literalsUsed - static_cast<std::size_t>(item.width) : 0;
    out.items[out.count++] = Item{item.kind, item.width, item.detail, start};
  }
  constexpr void malformed(const char*) { require(false); }
};

constexpr std::size_t countItems(std::string_view s) {
  ItemCounter counter;
  parseNotation(s, counter);
  return counter.items;
}

template <std::size_t Items, std::size_t Chars>
constexpr Parsed<Items, Chars> parsed(std::string_view s) {
  Parsed<Items, Chars> out;
  parseNotation(s, ItemTable<Items, Chars>{out});
  return out;
}

// One step of the line: what to write where, and which columns to blank before it.
struct Step {
  ItemKind kind = ItemKind::Literal;
  int width = 0;
  int detail = 0;
  std::size_t literalStart = 0;
  std::size_t column = 0;     // 0-based
  std::size_t blankFrom = 0;  // columns [blankFrom, column) passed over by moves
  std::size_t value = 0;      // index of the value a field takes
};

// The walk of a line with `Values` values: the steps that write something, the line's length,
// and the widest line the layout can make (the room the run-time writer asks of its sink).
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
    require(item.kind != ItemKind::NewLine && item.kind != ItemKind::TextAsIs);  // not here
    lineWidth += static_cast<std::size_t>(item.width);
    if (lineWidth > out.maxLineWidth) out.maxLineWidth = lineWidth;
    if (item.kind != ItemKind::Literal && item.kind != ItemKind::Skip) ++fields;
  }
  require(Values <= fields);  // more would start the layout again on a new line

  std::size_t pos = 0;
  std::size_t highest = 0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < layout.count; ++i) {
    const Item& item = layout.items[i];
    if (item.kind == ItemKind::Skip) {
      pos += static_cast<std::size_t>(item.width);
      continue;
    }
    if (item.kind != ItemKind::Literal && next == Values) break;  // no value left: output stops here
    Step step{item.kind, item.width, item.detail, item.literalStart, pos, pos, 0};
    if (pos > highest) step.blankFrom = highest;
    if (item.kind != ItemKind::Literal) step.value = next++;
    out.steps[out.count++] = step;
    const std::size_t end = pos + static_cast<std::size_t>(item.width);
    if (end > highest) highest = end;
    pos = end;
  }
  out.length = highest;
  return out;
}

// The tables of a notation given as a template argument, made once for each.
template <LayoutNotation Notation>
inline constexpr auto kParsed = parsed<countItems(Notation.view()), sizeof(Notation.text)>(Notation.view());

template <LayoutNotation Notation, std::size_t Values>
inline constexpr auto kPlan = plan<Values>(kParsed<Notation>);

}  // namespace vantrix::lines
