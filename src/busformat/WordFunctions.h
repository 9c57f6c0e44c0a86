// The word functions: how a stored 16-bit word of the recording becomes a number.
//
// A stored word is two bytes, b1 at the lower file offset and b2 after it. Record and message
// headers are little-endian (b1 + 256*b2); bus payload words are big-endian (256*b1 + b2) and are
// turned into numbers only through these functions (docs/recording-format.md, "Words").
#pragma once

#include <cstdint>

namespace vantrix {

// One word as stored in the recording: the bytes in file order.
struct StoredWord {
  std::uint8_t b1 = 0;
  std::uint8_t b2 = 0;

  friend bool operator==(StoredWord, StoredWord) = default;
};

// Little-endian value of a header word, as an unsigned 16-bit number.
constexpr std::uint16_t littleEndian(StoredWord w) { return static_cast<std::uint16_t>(w.b1 | (w.b2 << 8)); }

// Little-endian value of a header word read as signed (two's complement).
constexpr std::int16_t littleEndianSigned(StoredWord w) { return static_cast<std::int16_t>(littleEndian(w)); }

// Big-endian payload value read as signed: -32768 to 32767.
constexpr std::int16_t iswap(StoredWord w) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((w.b1 << 8) | w.b2));
}

// Big-endian payload value read as unsigned: 0 to 65535. Signed 32-bit on purpose: the unsigned
// words (time tags, low halves of pairs) then mix with the signed fields in int arithmetic without
// unsigned wrap-around or sign-conversion casts at every use.
constexpr std::int32_t iswap256(StoredWord w) { return (w.b1 << 8) | w.b2; }

// The two bytes of a word, each read as a signed byte.
constexpr void split(StoredWord w, std::int8_t& first, std::int8_t& second) {
  first = static_cast<std::int8_t>(w.b1);
  second = static_cast<std::int8_t>(w.b2);
}

// Two consecutive payload words as one big-endian 32-bit two's-complement number, the first word
// the more significant half: iswap(wa) * 65536 + iswap256(wb), wrapped to 32 bits.
constexpr std::int32_t long32(StoredWord wa, StoredWord wb) {
  const std::uint32_t bits = (std::uint32_t{wa.b1} << 24) | (std::uint32_t{wa.b2} << 16) |
                             (std::uint32_t{wb.b1} << 8) | std::uint32_t{wb.b2};
  return static_cast<std::int32_t>(bits);
}

}  // namespace vantrix
