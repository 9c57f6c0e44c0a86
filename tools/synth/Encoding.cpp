/*
 * Turns physical values into the 16-bit words of the payloads and the bytes of the record headers.
 * Values pass through quantize(), which rounds and limits them, and then are cut into one or two
 * words. Payload words stay plain numbers here, and their byte order is applied when they are
 * stored; writeHeaders() stores its bytes directly.
 */
#include "synth/Encoding.h"

#include <cmath>

namespace vantrix::synth {
namespace {

constexpr std::int64_t kInt16Max = 32767;
constexpr std::int64_t kInt32Max = 2147483647;

std::uint16_t word16(double value, double step) {
  // The mask keeps the two's complement bits of a negative number: -1 becomes 0xFFFF.
  return static_cast<std::uint16_t>(quantize(value, step, -kInt16Max - 1, kInt16Max) & 0xFFFF);
}

void put32(std::uint16_t* words, double value, double step) {
  const auto bits = static_cast<std::uint32_t>(quantize(value, step, -kInt32Max - 1, kInt32Max) & 0xFFFFFFFF);
  // The high half goes into the first word.
  words[0] = static_cast<std::uint16_t>(bits >> 16);
  words[1] = static_cast<std::uint16_t>(bits & 0xFFFF);
}

}  // namespace

std::int64_t quantize(double value, double step, std::int64_t lo, std::int64_t hi) {
  // Adding one half and then taking the floor rounds ties upwards: 2.5 gives 3 and -2.5 gives -2.
  const double q = value / step + 0.5;
  if (std::isnan(q)) return 0;
  // The limits are tested before the cast, since converting a double outside the integer's range
  // is undefined. Infinities end here too.
  if (q <= static_cast<double>(lo)) return lo;
  if (q >= static_cast<double>(hi)) return hi;
  // Within range the conversion is defined; it truncates, so step down for negative fractions.
  auto n = static_cast<std::int64_t>(q);
  // For example, -1.3 truncates to -1 and is stepped down to -2.
  if (static_cast<double>(n) > q) --n;
  return n;
}

void encodeNavigation(const NavTruth& n, std::uint16_t tag, const UnitWords& unit, std::uint16_t* w) {
  // Words that get no value below must read as zero, whatever the caller's buffer held before.
  for (std::size_t i = 0; i < kNavWords; ++i) w[i] = 0;
  w[0] = unit.mode;
  w[1] = tag;
  put32(w + 2, n.velNorth, scale::kVelocity);
  put32(w + 4, n.velEast, scale::kVelocity);
  put32(w + 6, n.velUp, scale::kVelocity);
  w[8] = word16(n.trackDeg, scale::kAngle);
  w[9] = word16(n.rollDeg, scale::kAngle);
  w[10] = word16(n.pitchDeg, scale::kAngle);
  w[11] = word16(n.headingDeg, scale::kAngle);
  w[13] = word16(n.accNorth, scale::kAcceleration);
  w[14] = word16(n.accEast, scale::kAcceleration);
  w[15] = word16(n.accUp, scale::kAcceleration);
  put32(w + 20, n.sinLatitude, scale::kSinLatitude);
  put32(w + 22, n.longitudeDeg, scale::kLongitude);
  w[24] = word16(n.height, scale::kHeight);
  w[25] = unit.fom;
  w[28] = unit.status;
}

void encodeTimeMark(double gpsTimeOfDay, std::uint16_t tag, std::uint16_t gpsWeek, std::uint16_t* w) {
  for (std::size_t i = 0; i < kTimeMarkWords; ++i) w[i] = 0;
  w[0] = 0x0001;  // time valid
  w[1] = tag;
  w[2] = gpsWeek;
  put32(w + 18, gpsTimeOfDay, scale::kGpsTime);
}

PcStamp pcStampAt(const CivilDate& date, std::int64_t milliseconds) {
  constexpr std::int64_t kDay = 86400000;
  // Floor division puts a negative time on the day before: -1 ms gives a shift of -1 and
  // 23:59:59.999.
  const std::int64_t dayShift = floorDiv(milliseconds, kDay);
  const std::int64_t ms = milliseconds - dayShift * kDay;
  PcStamp s;
  s.date = dayShift == 0 ? date : civilFromDays(daysFromCivil(date) + dayShift);
  s.hour = static_cast<int>(ms / 3600000);
  s.minute = static_cast<int>(ms / 60000 % 60);
  s.second = static_cast<int>(ms / 1000 % 60);
  s.millisecond = static_cast<int>(ms % 1000);
  return s;
}

void writeHeaders(const RecordHeaders& h, std::uint8_t* out) {
  const auto byte = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
  putLittle(out + 0, kSyncWord);
  putLittle(out + 2, kSyncWord);
  putLittle(out + 4, h.lengthWords);
  putLittle(out + 6, 0);
  // Low half first, so the two words together form a little-endian 32-bit number.
  putLittle(out + 8, static_cast<std::uint16_t>(h.sequence & 0xFFFF));
  putLittle(out + 10, static_cast<std::uint16_t>(h.sequence >> 16));
  putLittle(out + 12, 1);  // bus A
  putLittle(out + 14, h.commandWord);
  out[16] = byte(h.stamp.date.year - 2000);
  out[17] = byte(h.stamp.date.month);
  out[18] = byte(h.stamp.date.day);
  out[19] = byte(h.stamp.hour);
  out[20] = byte(h.stamp.minute);
  out[21] = byte(h.stamp.second);
  putLittle(out + 22, static_cast<std::uint16_t>(h.stamp.millisecond));
  out[24] = 0;
  out[25] = h.transmit ? 1 : 0;
  out[26] = h.subaddress;
  out[27] = h.wordCount;
  putLittle(out + 28, h.terminalStatus);
  putLittle(out + 30, 0);
}

}  // namespace vantrix::synth
