#include "run/MessageText.h"

namespace vantrix {
namespace {

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

std::string quotedForMessage(std::string_view text) {
  // As many bytes as fit the width, an escaped byte taking the four characters it shows as.
  std::size_t shown = 0;
  for (std::size_t width = 0; shown < text.size(); ++shown) {
    width += isControl(static_cast<unsigned char>(text[shown])) ? 4u : 1u;
    if (width > kMaxQuotedWidth) break;
  }
  // Back up to the first byte of a UTF-8 character cut at the limit (a character has at most
  // three bytes after its first).
  for (int back = 0; back < 3 && shown < text.size() && shown > 0 &&
                     (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80;
       ++back)
    --shown;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (const char c : text.substr(0, shown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (isControl(byte)) {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xF];
    } else {
      quoted += c;
    }
  }
  if (shown < text.size()) quoted += "…";
  quoted += '"';
  return quoted;
}

}  // namespace vantrix
