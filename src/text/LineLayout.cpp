/*
 * Turns a short notation of comma-separated items into a list of layout items, and writes values
 * through such a list, or without one, into lines of a text sink. parse checks the whole notation
 * and works out the widest line, and writeLayout uses that width to ask for room before it writes
 * anything straight into the line. Each line is opened with beginLine, filled through the returned
 * pointer and closed with finishLine, which gets the length reached. writeList needs no layout and
 * puts its values on one line with its own spacing.
 */
#include "text/LineLayout.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "text/FieldFormat.h"
#include "text/NotationScan.h"

namespace vantrix {
namespace {

[[noreturn]] void malformed(std::string_view notation, std::string_view why) {
  throw std::invalid_argument("malformed line layout (" + std::string(why) + "): " + std::string(notation));
}

using scan::isDigit;
using scan::readNumber;
using scan::skipBlanks;

}  // namespace

// Reads one item per round, with a comma needed between items, also around "/": `2I5,/,A` is
// accepted, `2I5/A` is not. A comma after the last item is accepted. Errors throw, so no partly
// read layout is returned.
LineLayout LineLayout::parse(std::string_view notation) {
  LineLayout layout;
  std::size_t pos = 0;
  std::size_t lineWidth = 0;
  // Keeps the widest line, not the sum: "/" sets lineWidth back to 0 while the maximum stays.
  // `3X,I5,/,I4` gives 8.
  auto addWidth = [&](std::size_t w) {
    lineWidth += w;
    layout.maxLineWidth_ = std::max(layout.maxLineWidth_, lineWidth);
  };
  skipBlanks(notation, pos);
  while (pos < notation.size()) {
    if (notation[pos] == '"') {
      std::string text;
      ++pos;
      for (;;) {
        if (pos >= notation.size()) malformed(notation, "unterminated text");
        if (notation[pos] == '"') {
          // A doubled quote stands for one quote inside the text, so `"a""b"` gives a"b.
          if (pos + 1 < notation.size() && notation[pos + 1] == '"') {
            text += '"';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        text += notation[pos++];
      }
      addWidth(text.size());
      layout.items_.push_back({ItemKind::Literal, 0, 0, std::move(text)});
    } else if (notation[pos] == '/') {
      ++pos;
      lineWidth = 0;
      layout.items_.push_back({ItemKind::NewLine, 0, 0, {}});
    } else {
      int count = readNumber(notation, pos);
      if (pos >= notation.size()) malformed(notation, "missing item");
      const char letter = notation[pos++];
      if (letter == 'X') {
        // A move needs its count written out: the -1 for a missing number fails here, while fields
        // below take it as 1.
        if (count < 1 || count > kMaxFieldWidth) malformed(notation, "bad move");
        addWidth(static_cast<std::size_t>(count));
        layout.items_.push_back({ItemKind::Skip, static_cast<std::uint16_t>(count), 0, {}});
      } else {
        if (count == -1) count = 1;
        if (count < 1 || count > 100) malformed(notation, "bad repeat count");
        Item item{ItemKind::Text, 0, 0, {}};
        const int width = readNumber(notation, pos);
        int detail = 0;
        // "A" without a width takes its columns from the value, so it adds 0 to the line width
        // here and writeLayout makes up for it.
        if (letter == 'A' && width == -1) {
          item.kind = ItemKind::TextAsIs;
        } else {
          if (width < 1 || width > kMaxFieldWidth) malformed(notation, "bad field width");
          if (letter == 'I' || letter == 'F') {
            item.kind = letter == 'I' ? ItemKind::Integer : ItemKind::Fixed;
            if (pos < notation.size() && notation[pos] == '.') {
              ++pos;
              detail = readNumber(notation, pos);
              if (detail < 0 || detail > width) malformed(notation, "bad digits after the point");
            } else if (letter == 'I') {
              // `I5` is stored just like `I5.1`.
              detail = 1;
            } else {
              malformed(notation, "F field without decimals");
            }
          } else if (letter != 'A') {
            malformed(notation, "unknown field");
          }
        }
        item.width = static_cast<std::uint16_t>(width < 0 ? 0 : width);
        item.detail = static_cast<std::uint16_t>(detail);
        // A repeat is stored as separate items, so `3I5` becomes three fields of 5 columns and the
        // writer needs no counter.
        for (int i = 0; i < count; ++i) {
          layout.items_.push_back(item);
          addWidth(item.width);
        }
        layout.hasDataField_ = true;
      }
    }
    skipBlanks(notation, pos);
    if (pos < notation.size()) {
      if (notation[pos] != ',') malformed(notation, "expected a comma");
      ++pos;
      skipBlanks(notation, pos);
    }
  }
  return layout;
}

void writeLayout(TextSink& sink, const LineLayout& layout, std::span<const FieldValue> values) {
  std::size_t textRoom = 0;
  for (const FieldValue& v : values)
    if (v.kind == FieldValue::Kind::Text) textRoom += v.text.size();
  // Fields without a width are missing from maxLineWidth, so the length of all texts is added.
  // This bounds each line even if every text lands on the same one.
  const std::size_t room = layout.maxLineWidth() + textRoom;

  const auto items = layout.items();
  std::size_t next = 0;  // next value
  char* line = sink.beginLine(room);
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
        // A move writes nothing and leaves `highest` alone, so blanks at the end of a line are not
        // output: `I3,2X` ends at column 3.
        case LineLayout::ItemKind::Skip: pos += item.width; continue;
        case LineLayout::ItemKind::NewLine:
          sink.finishLine(highest);
          line = sink.beginLine(room);
          pos = highest = 0;
          continue;
        default: break;
      }
      // Checked only at a data field, so literals after the last value are still written up to the
      // next field.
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
    // Restarting is limited to layouts with a data field: each pass then takes at least one value,
    // and the loop ends.
    sink.finishLine(highest);
    line = sink.beginLine(room);
    pos = highest = 0;
  }
  sink.finishLine(highest);
}

void writeList(TextSink& sink, std::span<const FieldValue> items) {
  std::size_t room = 1;
  // An integer needs at most 22 characters: 20 for the longest 64-bit value with its sign, a blank
  // before it after a text, and a blank behind it.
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
      // Integers bring their own blank behind them, but texts do not, so only a text before needs
      // one here. The items "n=", 5, 7 give " n= 5 7".
      if (afterText) *p++ = ' ';
      const auto r = std::to_chars(p, p + 21, v.integer);
      p = r.ptr;
      *p++ = ' ';
      afterText = false;
      endsWithIntegerBlank = true;
    }
  }
  // Drops the separator behind a final integer; a blank that ends a final text is kept.
  if (endsWithIntegerBlank) --p;
  sink.finishLine(static_cast<std::size_t>(p - line));
}

}  // namespace vantrix
