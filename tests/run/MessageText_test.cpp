// Input text quoted in a message: short, escaped, cut visibly.
#include "run/MessageText.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrix {
namespace {

// `piece` `times` over, quoted and cut.
std::string quotedCut(const std::string& piece, int times) {
  std::string all = "\"";
  for (int i = 0; i < times; ++i) all += piece;
  all += "…\"";
  return all;
}

TEST(MessageText, QuotedForMessage) {
  struct Case {
    std::string text, quoted;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"abc", "\"abc\""},
      {std::string(40, 'a'), "\"" + std::string(40, 'a') + "\""},
      {std::string(41, 'a'), "\"" + std::string(40, 'a') + "…\""},
      // NOLINTNEXTLINE(bugprone-string-constructor): ten million on purpose
      {std::string(10000000, 'a'), "\"" + std::string(40, 'a') + "…\""},
      // Control bytes (and DEL) escaped; a backslash or a byte above 0x7F is left as it is.
      {std::string("a\0b\x1b[2J\r\n\t\x7f\\", 12), "\"a\\x00b\\x1B[2J\\x0D\\x0A\\x09\\x7F\\\""},
      {"é ü", "\"é ü\""},
      // An escaped byte takes its four characters of the width.
      {std::string(11, '\0'), quotedCut("\\x00", 10)},
      // A two-byte character that would be cut after its first byte is left out whole.
      {std::string(39, 'a') + "é", "\"" + std::string(39, 'a') + "…\""},
      {std::string(38, 'a') + "é", "\"" + std::string(38, 'a') + "é\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quotedForMessage(c.text), c.quoted) << c.text.substr(0, 50);
}

}  // namespace
}  // namespace vantrix
