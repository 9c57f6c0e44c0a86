// Text from the input as a message shows it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrix {

inline constexpr std::size_t kMaxQuotedBytes = 40;

// `text` in double quotes as a message shows it: at most its first kMaxQuotedBytes bytes (never
// half a UTF-8 character), each control byte written as \xHH so that nothing in it can move the
// cursor or end the line, and "…" after a text that was cut.
std::string quotedForMessage(std::string_view text);

}  // namespace vantrix
