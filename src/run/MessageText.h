// Text from the input as a message shows it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrix {

inline constexpr std::size_t kMaxQuotedWidth = 40;

// `text` in double quotes as a message shows it: each control byte written as \xHH, so that
// nothing in it can move the cursor or end the line; as much of its start as fits in
// kMaxQuotedWidth characters (never half a UTF-8 character), and "…" after a text that was cut.
std::string quotedForMessage(std::string_view text);

}  // namespace vantrix
