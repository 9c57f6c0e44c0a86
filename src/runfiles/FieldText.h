// One field of a fixed-column line: its raw columns and what they say.
//
// VANTRIX writes a value too wide for its field as a row of "*", a not-a-number as "NaN" or
// "-NaN" and an infinite value as "Inf" or "-Inf" (left-aligned); every other value as a
// right-aligned decimal number. Readers keep the raw text (comparisons need the exact bytes and
// must tell "*" from a number) beside the parsed value.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "runfiles/FixedLayout.h"

namespace vantrix::runfiles {

enum class FieldState {
  Number,      // a decimal number; `value` holds it
  Overflow,    // all "*": the value did not fit
  NotANumber,  // "NaN" or "-NaN"
  Infinite,    // "Inf" or "-Inf"; `value` holds the signed infinity
  Text,        // a text field (`Aw`); no value
};

struct FieldText {
  std::string_view raw;  // the field's columns exactly as in the line, padding included
  FieldState state = FieldState::Overflow;
  double value = std::numeric_limits<double>::quiet_NaN();

  // Missing values: a field that did not fit or a not-a-number. (An infinity is a value.)
  bool missing() const { return state == FieldState::Overflow || state == FieldState::NotANumber; }
  // The raw text without its padding blanks.
  std::string_view trimmed() const;
  // The value when it is a finite number, otherwise NaN: what a plot or a track can use.
  double finite() const { return state == FieldState::Number ? value : std::nan(""); }
};

// Whether two field texts are the same: for the short texts of fixed-column fields (8 to 16
// characters) two overlapping 8-byte words each, without a call.
inline bool sameFieldText(std::string_view a, std::string_view b) {
  std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n < 8 || n > 16) return a == b;
  std::uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, a.data(), 8);
  std::memcpy(&b0, b.data(), 8);
  std::memcpy(&a1, a.data() + n - 8, 8);
  std::memcpy(&b1, b.data() + n - 8, 8);
  return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Reads `raw` (exactly `item.width` characters) as a field of `item`'s type. Returns false when the
// columns are not a field of that type (for example letters in a number, a wrong count of
// decimals, or a number not aligned to the right).
bool parseField(const LayoutItem& item, std::string_view raw, FieldText& out);

// Sorts `raw` into a state by its first characters, without checking it or parsing its value
// (`value` stays NaN): for fields of lines that were checked before.
inline void classifyField(const LayoutItem& item, std::string_view raw, FieldText& out) {
  out.raw = raw;
  out.value = std::numeric_limits<double>::quiet_NaN();
  if (item.type == FieldType::Text) {
    out.state = FieldState::Text;
    return;
  }
  // Numbers are right-aligned; "*", "NaN", "-NaN", "Inf" and "-Inf" start in the first column.
  char c = raw.empty() ? ' ' : raw[raw[0] == '-' && raw.size() > 1 ? 1 : 0];
  out.state = c == '*'   ? FieldState::Overflow
              : c == 'N' ? FieldState::NotANumber
              : c == 'I' ? FieldState::Infinite
                         : FieldState::Number;
}

}  // namespace vantrix::runfiles
