// The record header and message header of the current record.
#pragma once

#include <cstdint>

namespace vantrix {

struct RecordHeader {
  std::int16_t sync1 = 0;
  std::int16_t sync2 = 0;
  std::int32_t hdr = 0;  // words 5-6, little-endian, word 5 the low half
  std::int16_t dat = 0;  // word 8
  std::int8_t yearSince2000 = 0;
  std::int8_t month = 0;
  std::int8_t day = 0;
  std::int8_t hour = 0;
  std::int8_t minute = 0;
  std::int8_t second = 0;
  std::int16_t millisecond = 0;
};

struct MessageHeader {
  char transmitReceive = 'R';  // 'T' when the second byte of word 1 is 1
  std::int8_t subaddress = 0;
  std::int8_t wordCount = 0;  // as stored: a signed byte

  // The number of payload words that follow: a count byte of 128 to 255 is taken as unsigned,
  // so the reader never moves backwards.
  int payloadWords() const { return static_cast<std::uint8_t>(wordCount); }
};

}  // namespace vantrix
