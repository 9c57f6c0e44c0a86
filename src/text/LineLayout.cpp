/*
 * Turns a layout notation into a list of items, then plays values through that list to write
 * finished lines into a TextSink. Parsing also records an upper bound on the line width and
 * whether any item takes a value; the layout writer needs the first to reserve room and the second
 * to know when to stop. Both writers reserve the room for a line up front, write straight into the
 * returned buffer, and hand back the length really used.
 */
#include "text/LineLayout.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "text/FieldFormat.h"

namespace vantrix {
namespace {

// The grammar's handler for the run time: the items into a LineLayout, a malformed notation
// thrown as std::invalid_argument with the grammar's reason.
struct LayoutBuilder {
  std::string_view notation;
  std::vector<LineLayout::Item>& items;
  std::size_t& maxLineWidth;
  bool& hasDataField;
  // Characters gather here until their Literal item arrives, which moves them out and leaves this
  // empty for the next literal.
  std::string literal{};
  std::size_t lineWidth = 0;

  void literalChar(char c) { literal += c; }
  void item(const lines::NotationItem& item) {
    using Kind = LineLayout::ItemKind;
    if (item.kind == Kind::NewLine) {
      lineWidth = 0;
    } else {
      // Moves count as well as fields, so the maximum covers the furthest column reached on the
      // widest of the layout's lines.
      lineWidth += static_cast<std::size_t>(item.width);
      maxLineWidth = std::max(maxLineWidth, lineWidth);
    }
    if (item.kind != Kind::Literal && item.kind != Kind::Skip && item.kind != Kind::NewLine)
      hasDataField = true;
    items.push_back({item.kind, static_cast<std::uint16_t>(item.width),
                     static_cast<std::uint16_t>(item.detail),
                     item.kind == Kind::Literal ? std::exchange(literal, {}) : std::string()});
  }
  [[noreturn]] void malformed(const char* why) const {
    throw std::invalid_argument("malformed line layout (" + std::string(why) + "): " + std::string(notation));
  }
};

}  // namespace

LineLayout LineLayout::parse(std::string_view notation) {
  LineLayout layout;
  // The builder fills the layout through references; a malformed notation throws out of here, so
  // no half-built layout is returned.
  lines::parseNotation(notation,
                       LayoutBuilder{notation, layout.items_, layout.maxLineWidth_, layout.hasDataField_});
  return layout;
}

void writeLayout(TextSink& sink, const LineLayout& layout, std::span<const FieldValue> values) {
  // Text may be written at its full length, so the size of all texts together is added to the
  // bound for every line, whichever line they land on.
  std::size_t textRoom = 0;
  for (const FieldValue& v : values)
    if (v.kind == FieldValue::Kind::Text) textRoom += v.text.size();
  const std::size_t room = layout.maxLineWidth() + textRoom;

  const auto items = layout.items();
  std::size_t next = 0;  // next value
  char* line = sink.beginLine(room);
  // A skip moves only pos, so it can run ahead of highest. After 3 columns and a skip of 2, pos is
  // 5 and highest 3; the next item blanks columns 3 and 4 before writing. A skip with nothing
  // after it adds no trailing blanks.
  std::size_t pos = 0;      // current position, 0-based
  std::size_t highest = 0;  // line length so far
  auto advanceTo = [&](std::size_t end) {
    // Columns passed over by a move are blank once later text lands beyond them.
    if (end > highest) {
      if (pos > highest) std::memset(line + highest, ' ', pos - highest);
      highest = end;
    }
    pos = end;
  };
  for (;;) {
    for (const LineLayout::Item& item : items) {
      switch (item.kind) {
        case LineLayout::ItemKind::Literal:
          advanceTo(pos);
          std::memcpy(line + pos, item.literal.data(), item.literal.size());
          advanceTo(pos + item.literal.size());
          continue;
        case LineLayout::ItemKind::Skip: pos += item.width; continue;
        case LineLayout::ItemKind::NewLine:
          sink.finishLine(highest);
          line = sink.beginLine(room);
          pos = highest = 0;
          continue;
        default: break;
      }
      // Literals before this field are already written and stay in the line. When the values run
      // out exactly at the last field, literals behind it are still written.
      if (next == values.size()) {  // a data field with no value left: the output stops here
        sink.finishLine(highest);
        return;
      }
      const FieldValue& v = values[next++];
      advanceTo(pos);
      char* out = line + pos;
      switch (item.kind) {
        case LineLayout::ItemKind::Integer:
          formatInteger(out, item.width, item.detail,
                        v.kind == FieldValue::Kind::Real ? static_cast<std::int64_t>(0) : v.integer);
          advanceTo(pos + item.width);
          break;
        case LineLayout::ItemKind::Fixed:
          formatFixed(out, item.width, item.detail,
                      v.kind == FieldValue::Kind::Real ? v.real : static_cast<double>(v.integer));
          advanceTo(pos + item.width);
          break;
        case LineLayout::ItemKind::Text:
          formatText(out, item.width, v.text);
          advanceTo(pos + item.width);
          break;
        case LineLayout::ItemKind::TextAsIs:
          std::memcpy(out, v.text.data(), v.text.size());
          advanceTo(pos + v.text.size());
          break;
        default: break;
      }
    }
    // End of the layout: with values left, the layout starts again on a new line.
    if (next == values.size() || !layout.hasDataField()) break;
    // Each repeat has a data field and a value left for it, so every pass uses up at least one
    // value and the loop ends.
    sink.finishLine(highest);
    line = sink.beginLine(room);
    pos = highest = 0;
  }
  sink.finishLine(highest);
}

void writeList(TextSink& sink, std::span<const FieldValue> items) {
  std::size_t room = 1;
  // A number needs at most 20 characters for a 64-bit integer with its sign, plus a blank before
  // and one after: 22.
  for (const FieldValue& v : items) room += v.kind == FieldValue::Kind::Text ? v.text.size() : 22;
  char* line = sink.beginLine(room);
  char* p = line;
  *p++ = ' ';
  bool afterText = false;
  bool endsWithIntegerBlank = false;
  for (const FieldValue& v : items) {
    if (v.kind == FieldValue::Kind::Text) {
      std::memcpy(p, v.text.data(), v.text.size());
      p += v.text.size();
      afterText = true;
      endsWithIntegerBlank = false;
    } else {
      // A number brings its own blank behind it, so one in front is needed only after text. "n=",
      // 5, 7, "x" gives " n= 5 7 x"; neighbouring texts join without a blank.
      if (afterText) *p++ = ' ';
      const auto r = std::to_chars(p, p + 21, v.integer);
      p = r.ptr;
      *p++ = ' ';
      afterText = false;
      endsWithIntegerBlank = true;
    }
  }
  // Drops the blank behind a final number; an empty list keeps its single leading blank.
  if (endsWithIntegerBlank) --p;
  sink.finishLine(static_cast<std::size_t>(p - line));
}

}  // namespace vantrix
