// The word functions: stored bytes b1 (lower file offset) and b2 as big-endian payload numbers.
#include <gtest/gtest.h>

#include <cstdint>

#include "busformat/WordFunctions.h"

namespace vantrix {
namespace {

struct SingleWordCase {
  std::uint8_t b1, b2;
  std::int16_t iswapValue;
  std::int32_t iswap256Value;
  std::int8_t first, second;  // split
};

TEST(WordFunctions, SingleWord) {
  const SingleWordCase cases[] = {
      {0x12, 0x34, 4660, 4660, 18, 52},      // 0x1234 either way, bytes below 128 as they are
      {0xFF, 0xFE, -2, 65534, -1, -2},       // b1 >= 128: signed value minus 65536
      {0x80, 0x00, -32768, 32768, -128, 0},  // the most negative signed value
      {0x7F, 0xFF, 32767, 32767, 127, -1},   // b2 alone never makes iswap negative
      {0x00, 0x00, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int{c.b1} << ' ' << int{c.b2});
    const StoredWord w{c.b1, c.b2};
    EXPECT_EQ(iswap(w), c.iswapValue);
    EXPECT_EQ(iswap256(w), c.iswap256Value);
    std::int8_t first = 99, second = 99;
    split(w, first, second);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
  }
}

TEST(WordFunctions, LongTakesTheFirstWordAsTheMoreSignificantHalf) {
  struct Case {
    StoredWord wa, wb;
    std::int32_t value;
  };
  const Case cases[] = {
      {{0xFF, 0xFF}, {0xFF, 0xFE}, -2},         {{0x00, 0x01}, {0x00, 0x00}, 65536},
      {{0x7F, 0xFF}, {0xFF, 0xFF}, 2147483647}, {{0x80, 0x00}, {0x00, 0x00}, -2147483647 - 1},
      {{0x00, 0x00}, {0x80, 0x00}, 32768},  // the second word's sign never reaches the high half
      {{0x12, 0x34}, {0x56, 0x78}, 0x12345678},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(long32(c.wa, c.wb), c.value);
  }
}

TEST(WordFunctions, HeaderWordsAreLittleEndian) {
  // The sync word 0xA55A is stored as 0x5A then 0xA5.
  EXPECT_EQ(littleEndian(StoredWord{0x5A, 0xA5}), 0xA55A);
  EXPECT_EQ(littleEndianSigned(StoredWord{0x5A, 0xA5}), -23206);
  EXPECT_EQ(littleEndianSigned(StoredWord{0x34, 0x12}), 0x1234);
}

}  // namespace
}  // namespace vantrix
