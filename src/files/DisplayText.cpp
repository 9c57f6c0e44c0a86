#include "files/DisplayText.h"

#include <cstdint>

namespace vantrix::files {
namespace {

// Length of the well-formed UTF-8 sequence at s[i] (no overlong form, no surrogate, at most
// U+10FFFF), 0 when there is none; `code` gets its code point.
std::size_t sequenceAt(std::string_view s, std::size_t i, std::uint32_t& code) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  std::uint32_t min = 0;
  if (b < 0x80) {
    code = b;
    return 1;
  }
  if ((b >> 5) == 0x6) {
    n = 2, code = b & 0x1F, min = 0x80;
  } else if ((b >> 4) == 0xE) {
    n = 3, code = b & 0x0F, min = 0x800;
  } else if ((b >> 3) == 0x1E) {
    n = 4, code = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c >> 6) != 0x2) return 0;
    code = (code << 6) | (c & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

bool isControl(std::uint32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

}  // namespace

bool needsEscaping(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::uint32_t code = 0;
    const std::size_t n = sequenceAt(bytes, i, code);
    if (n == 0 || isControl(code)) return true;
    i += n;
  }
  return false;
}

std::string displayText(std::string_view bytes) {
  if (!needsEscaping(bytes)) return std::string(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() + 16);
  for (std::size_t i = 0; i < bytes.size();) {
    std::uint32_t code = 0;
    std::size_t n = sequenceAt(bytes, i, code);
    if (n != 0 && !isControl(code)) {
      out.append(bytes, i, n);
      i += n;
      continue;
    }
    // An escaped control character of two bytes (C1) is escaped byte by byte too.
    for (std::size_t k = 0; k < (n == 0 ? 1 : n); ++k) {
      const auto b = static_cast<unsigned char>(bytes[i + k]);
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
    i += n == 0 ? 1 : n;
  }
  return out;
}

}  // namespace vantrix::files
