#include "runfiles/FieldText.h"

#include <charconv>
#include <cstdint>

namespace vantrix::runfiles {
namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool allStars(std::string_view raw) {
  return !raw.empty() && raw.find_first_not_of('*') == std::string_view::npos;
}

bool blanksOnly(std::string_view rest) { return rest.find_first_not_of(' ') == std::string_view::npos; }

// "NaN", "-NaN", "Inf", "-Inf", left-aligned with blanks after them.
bool parseNonFinite(std::string_view raw, FieldText& out) {
  bool negative = !raw.empty() && raw.front() == '-';
  std::string_view body = negative ? raw.substr(1) : raw;
  if (body.size() < 3 || !blanksOnly(body.substr(3))) return false;
  if (body.substr(0, 3) == "NaN") {
    out.state = FieldState::NotANumber;
    out.value =
        negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (body.substr(0, 3) == "Inf") {
    out.state = FieldState::Infinite;
    out.value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  return false;
}

// A right-aligned decimal number: blanks, an optional "-", digits, and for a fixed-point field a
// point followed by exactly `decimals` digits (the digits before the point may be absent).
bool parseNumber(const LayoutItem& item, std::string_view raw, FieldText& out) {
  const char* p = raw.data();
  const char* end = p + raw.size();
  while (p < end && *p == ' ') ++p;
  const char* start = p;
  if (p == end) return false;
  bool negative = *p == '-';
  if (negative) ++p;

  std::uint64_t mantissa = 0;
  const char* digitsStart = p;
  while (p < end && static_cast<unsigned>(*p - '0') < 10) {
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    ++p;
  }
  int digits = static_cast<int>(p - digitsStart);
  int scale = 0;
  if (item.type == FieldType::Fixed) {
    if (p == end || *p != '.' || end - p - 1 != item.decimals) return false;
    for (++p; p < end; ++p) {
      if (static_cast<unsigned>(*p - '0') >= 10) return false;
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    digits += item.decimals;
    scale = item.decimals;
  }
  if (p != end || digits == 0) return false;

  out.state = FieldState::Number;
  if (digits <= 15 && scale < 23) {
    // Both operands are exact doubles, so the quotient is the correctly rounded decimal value:
    // the same double a general decimal conversion gives.
    double magnitude = static_cast<double>(mantissa) / kPowersOfTen[scale];
    out.value = negative ? -magnitude : magnitude;
    return true;
  }
  auto [last, error] = std::from_chars(start, end, out.value);
  return error == std::errc() && last == end;
}

}  // namespace

std::string_view FieldText::trimmed() const {
  std::size_t first = raw.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = raw.find_last_not_of(' ');
  return raw.substr(first, last - first + 1);
}

bool parseField(const LayoutItem& item, std::string_view raw, FieldText& out) {
  out.raw = raw;
  out.value = std::numeric_limits<double>::quiet_NaN();
  switch (item.type) {
    case FieldType::Text: out.state = FieldState::Text; return true;
    case FieldType::Literal: return false;
    case FieldType::Integer:
    case FieldType::Fixed: break;
  }
  // Numbers are right-aligned, so a field that starts with "*", "N", "I" or "-N", "-I" is not one.
  char first = raw.empty() ? ' ' : raw[0] == '-' && raw.size() > 1 ? raw[1] : raw[0];
  if (first == '*') {
    out.state = FieldState::Overflow;
    return allStars(raw);
  }
  if (first == 'N' || first == 'I') return item.type == FieldType::Fixed && parseNonFinite(raw, out);
  return parseNumber(item, raw, out);
}

}  // namespace vantrix::runfiles
