// The line-layout notation and its one grammar.
//
// A layout is a list of items separated by commas, for example
//   " hdr date: ", I4, 2I3, " firstday", I3
// "text" (a doubled quote inside stands for one quote), Iw, Iw.m, Fw.d, Aw, A (a text as long as
// its value), nX (a move of n columns), / (a new line), and a repeat count before a field (2F6.1),
// which stands for that many fields. Blanks around items are ignored.
//
// parseNotation reads a notation and hands what it finds to a handler. The same function serves
// the compiler (text/CompiledLayout.h: a handler that fills constant tables, so that a malformed
// notation does not build) and the run time (text/LineLayout.cpp: a handler that fills a
// LineLayout and throws on a malformed notation), so both read every notation alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrix {

// The widest field a layout may declare; every buffer that holds a field is sized by it.
inline constexpr int kMaxFieldWidth = 255;
// The largest repeat count before a field.
inline constexpr int kMaxRepeatCount = 100;

// A notation as a template argument (the compiled layouts are specialised on it).
template <std::size_t N>
struct LayoutNotation {
  char text[N]{};
  consteval LayoutNotation(const char (&notation)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = notation[i];
  }
  // From a notation held elsewhere; N is its length plus one.
  consteval explicit LayoutNotation(std::string_view notation) {
    for (std::size_t i = 0; i + 1 < N; ++i) text[i] = notation[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

namespace lines {

enum class ItemKind : std::uint8_t { Literal, Integer, Fixed, Text, TextAsIs, Skip, NewLine };

// One item as the grammar hands it over. A repeated field comes as that many items.
struct NotationItem {
  ItemKind kind = ItemKind::Literal;
  int width = 0;   // columns of a field (0 for `A`) or of a move; characters of a literal
  int detail = 0;  // Iw.m: m (1 for Iw); Fw.d: d
};

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads an unsigned number at `pos`; returns -1 when there is none, and stops growing at 100000
// (wider than any field may be) so that a long run of digits cannot overflow.
constexpr int readNumber(std::string_view s, std::size_t& pos) {
  if (pos >= s.size() || !isDigit(s[pos])) return -1;
  int value = 0;
  while (pos < s.size() && isDigit(s[pos])) {
    value = value * 10 + (s[pos] - '0');
    if (value > 100000) return 100000;
    ++pos;
  }
  return value;
}

constexpr void skipBlanks(std::string_view s, std::size_t& pos) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
}

// Reads `s` item by item. The handler takes
//   literalChar(char)           each character of a literal text, before the literal's item;
//   item(const NotationItem&)   each item, in order;
//   malformed(const char* why)  once, when the notation breaks the grammar: nothing follows it
//                               (a handler for the compiler must not be a constant expression
//                               there, one for the run time throws).
template <typename Handler>
constexpr void parseNotation(std::string_view s, Handler&& handler) {
  std::size_t pos = 0;
  skipBlanks(s, pos);
  while (pos < s.size()) {
    if (s[pos] == '"') {
      int length = 0;
      ++pos;
      for (;;) {
        if (pos >= s.size()) return handler.malformed("unterminated text");
        if (s[pos] == '"') {
          if (pos + 1 < s.size() && s[pos + 1] == '"') {
            handler.literalChar('"');
            ++length;
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        handler.literalChar(s[pos++]);
        ++length;
      }
      handler.item(NotationItem{ItemKind::Literal, length, 0});
    } else if (s[pos] == '/') {
      ++pos;
      handler.item(NotationItem{ItemKind::NewLine, 0, 0});
    } else {
      int count = readNumber(s, pos);
      if (pos >= s.size()) return handler.malformed("missing item");
      const char letter = s[pos++];
      if (letter == 'X') {
        if (count < 1 || count > kMaxFieldWidth) return handler.malformed("bad move");
        handler.item(NotationItem{ItemKind::Skip, count, 0});
      } else {
        if (count == -1) count = 1;
        if (count < 1 || count > kMaxRepeatCount) return handler.malformed("bad repeat count");
        NotationItem item{ItemKind::Text, 0, 0};
        const int width = readNumber(s, pos);
        if (letter == 'A' && width == -1) {
          item.kind = ItemKind::TextAsIs;
        } else {
          if (width < 1 || width > kMaxFieldWidth) return handler.malformed("bad field width");
          if (letter == 'I' || letter == 'F') {
            item.kind = letter == 'I' ? ItemKind::Integer : ItemKind::Fixed;
            if (pos < s.size() && s[pos] == '.') {
              ++pos;
              item.detail = readNumber(s, pos);
              if (item.detail < 0 || item.detail > width)
                return handler.malformed("bad digits after the point");
            } else if (letter == 'I') {
              item.detail = 1;
            } else {
              return handler.malformed("F field without decimals");
            }
          } else if (letter != 'A') {
            return handler.malformed("unknown field");
          }
          item.width = width;
        }
        for (int i = 0; i < count; ++i) handler.item(item);
      }
    }
    skipBlanks(s, pos);
    if (pos < s.size()) {
      if (s[pos] != ',') return handler.malformed("expected a comma");
      ++pos;
      skipBlanks(s, pos);
    }
  }
}

}  // namespace lines
}  // namespace vantrix
