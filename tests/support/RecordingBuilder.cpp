/*
 * Builds recordings in a growing byte vector: the append methods end in bytes() or zeros(), which
 * add whole 16-bit words, and return the builder for chaining. message() joins a record header, a
 * message header and a payload. Numbers in the record header are stored low byte first, payload
 * words high byte first.
 */
#include "support/RecordingBuilder.h"

#include <fstream>
#include <stdexcept>

namespace vantrix::testing {

// Word numbers start at 1, so word n lands at index n - 1; words not set here stay 0.
std::vector<std::uint16_t> NavWords::words() const {
  std::vector<std::uint16_t> w(32, 0);
  // The high half goes first: put32(3, 0x00012345) puts 0x0001 in word 3 and 0x2345 in word 4.
  auto put32 = [&](int first, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    w[static_cast<std::size_t>(first - 1)] = static_cast<std::uint16_t>(u >> 16);
    w[static_cast<std::size_t>(first)] = static_cast<std::uint16_t>(u & 0xFFFF);
  };
  auto put16 = [&](int n, std::int32_t v) {
    w[static_cast<std::size_t>(n - 1)] = static_cast<std::uint16_t>(v);
  };
  put16(1, mode);
  put16(2, tag);
  put32(3, vel1);
  put32(5, vel2);
  put32(7, vel3);
  put16(9, ang9);
  put16(10, roll);
  put16(11, pitch);
  put16(12, hdg);
  put16(14, acc1);
  put16(15, acc2);
  put16(16, acc3);
  put32(21, sineLat);
  put32(23, lon);
  put16(25, h);
  put16(26, fom);
  put16(29, status);
  return w;
}

std::vector<std::uint16_t> timeMarkWords(std::uint16_t tag, std::int32_t gpsTime) {
  std::vector<std::uint16_t> w(32, 0);
  w[1] = tag;
  const auto u = static_cast<std::uint32_t>(gpsTime);
  w[18] = static_cast<std::uint16_t>(u >> 16);
  w[19] = static_cast<std::uint16_t>(u & 0xFFFF);
  return w;
}

RecordingBuilder& RecordingBuilder::bytes(std::uint8_t b1, std::uint8_t b2) {
  data_.push_back(b1);
  data_.push_back(b2);
  return *this;
}

RecordingBuilder& RecordingBuilder::zeros(std::size_t words) {
  data_.insert(data_.end(), words * 2, 0);
  return *this;
}

RecordingBuilder& RecordingBuilder::recordHeader(const PcStamp& t, std::uint16_t sync1, std::uint16_t sync2,
                                                 std::int32_t hdr, std::int16_t dat) {
  littleEndian(sync1);
  littleEndian(sync2);
  zeros(2);
  const auto h = static_cast<std::uint32_t>(hdr);
  // Unlike the payload pairs, the low half comes first here.
  littleEndian(static_cast<std::uint16_t>(h & 0xFFFF));
  littleEndian(static_cast<std::uint16_t>(h >> 16));
  zeros(1);
  littleEndian(static_cast<std::uint16_t>(dat));
  // The year is one byte counted from 2000, so 2008 is stored as 8 and only 2000 to 2255 fit.
  bytes(static_cast<std::uint8_t>(t.year - 2000), static_cast<std::uint8_t>(t.month));
  bytes(static_cast<std::uint8_t>(t.day), static_cast<std::uint8_t>(t.hour));
  bytes(static_cast<std::uint8_t>(t.minute), static_cast<std::uint8_t>(t.second));
  return littleEndian(static_cast<std::uint16_t>(t.millisecond));
}

RecordingBuilder& RecordingBuilder::messageHeader(std::uint8_t subaddress, std::uint8_t wordCount,
                                                  bool transmit) {
  bytes(0, transmit ? 1 : 0);
  bytes(subaddress, wordCount);
  return zeros(2);
}

RecordingBuilder& RecordingBuilder::message(const PcStamp& t, std::uint8_t subaddress,
                                            const std::vector<std::uint16_t>& payload, int wordCount,
                                            bool transmit) {
  recordHeader(t);
  // The header's count need not match the payload, which is written whole either way. A negative
  // wordCount means the payload's size; the byte keeps the low 8 bits, so 256 gives 0.
  messageHeader(
      subaddress,
      static_cast<std::uint8_t>(wordCount < 0 ? payload.size() : static_cast<std::size_t>(wordCount)),
      transmit);
  for (std::uint16_t w : payload) bigEndian(w);
  return *this;
}

RecordingBuilder& RecordingBuilder::cut(std::size_t count) {
  // Cutting more than there is leaves an empty recording instead of wrapping the unsigned
  // difference.
  data_.resize(count > data_.size() ? 0 : data_.size() - count);
  return *this;
}

void RecordingBuilder::writeTo(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data_.data()), static_cast<std::streamsize>(data_.size()));
  // A failed open leaves the stream failed too, so it is caught here as well.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace vantrix::testing
