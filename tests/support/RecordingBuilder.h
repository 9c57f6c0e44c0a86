// Composes small recordings word by word for tests: record headers with their sync words and PC
// time stamp (little-endian), message headers, and big-endian payloads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrix::testing {

struct PcStamp {
  int year = 2008, month = 10, day = 9, hour = 10, minute = 0, second = 0, millisecond = 0;
};

// Raw 32-word navigation payload values (big-endian words as the unit sends them).
struct NavWords {
  std::uint16_t mode = 0;
  std::uint16_t tag = 0;
  std::int32_t vel1 = 0, vel2 = 0, vel3 = 0;
  std::int16_t ang9 = 0, roll = 0, pitch = 0, hdg = 0;
  std::int16_t acc1 = 0, acc2 = 0, acc3 = 0;
  std::int32_t sineLat = 0, lon = 0;
  std::int16_t h = 0;
  std::uint16_t fom = 0;
  std::uint16_t status = 0x0080;

  std::vector<std::uint16_t> words() const;  // 32 words
};

// A 32-word time-mark payload: time tag in word 2, GPS time of day in words 19-20.
std::vector<std::uint16_t> timeMarkWords(std::uint16_t tag, std::int32_t gpsTime);

class RecordingBuilder {
 public:
  static std::uint8_t lowByte(std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
  static std::uint8_t highByte(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }

  // Appends one word as stored: b1 then b2.
  RecordingBuilder& bytes(std::uint8_t b1, std::uint8_t b2);
  RecordingBuilder& littleEndian(std::uint16_t v) { return bytes(lowByte(v), highByte(v)); }
  RecordingBuilder& bigEndian(std::uint16_t v) { return bytes(highByte(v), lowByte(v)); }
  RecordingBuilder& zeros(std::size_t words);

  // A 12-word record header.
  RecordingBuilder& recordHeader(const PcStamp& t, std::uint16_t sync1 = 0xA55A, std::uint16_t sync2 = 0xA55A,
                                 std::int32_t hdr = 0, std::int16_t dat = 0);
  // A 4-word message header.
  RecordingBuilder& messageHeader(std::uint8_t subaddress, std::uint8_t wordCount, bool transmit = false);
  // A whole record: header, message header and the payload (word count = payload size unless
  // given).
  RecordingBuilder& message(const PcStamp& t, std::uint8_t subaddress,
                            const std::vector<std::uint16_t>& payload, int wordCount = -1,
                            bool transmit = false);
  // Drops the last `count` bytes (a recording cut short).
  RecordingBuilder& cut(std::size_t count);

  std::size_t wordCount() const { return (data_.size() + 1) / 2; }
  const std::vector<std::uint8_t>& data() const { return data_; }
  void writeTo(const std::string& path) const;

 private:
  std::vector<std::uint8_t> data_;
};

}  // namespace vantrix::testing
