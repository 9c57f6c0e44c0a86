// The scanning steps of the line-layout notation, shared by the run-time parser (LineLayout) and
// the compile-time one (CompiledLayout), so that both read the notation alike.
#pragma once

#include <cstddef>
#include <string_view>

namespace vantrix::scan {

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

}  // namespace vantrix::scan
