// Record layout of the recording and the scales of the navigation and time-mark payloads.
//
// A record is a 12-word record header (two sync words, the PC time stamp), a 4-word message
// header (transmit/receive, subaddress, word count) and the payload. Header words are stored
// little-endian, payload words big-endian, as they went over the bus.
#pragma once

#include <cstddef>
#include <cstdint>

#include "synth/CivilDate.h"
#include "synth/Trajectory.h"

namespace vantrix::synth {

namespace scale {
inline constexpr double kTimeTag = 2.097152 / 32767;                 // s
inline constexpr double kVelocity = 2496.921630859375 / 2147483647;  // m/s
inline constexpr double kAngle = 180.0 / 32767;                      // deg
inline constexpr double kAcceleration = 312.1060598573089 / 32767;   // m/s^2
inline constexpr double kSinLatitude = 2.0 / 2147483647;
inline constexpr double kLongitude = 180.0 / 2147483647;   // deg
inline constexpr double kHeight = 1.2192000150680542;      // m
inline constexpr double kGpsTime = 131072.0 / 2147483647;  // s
}  // namespace scale

inline constexpr std::uint16_t kSyncWord = 0xA55A;  // little-endian: bytes 0x5A, 0xA5
// The sync value as a big-endian payload word (the same two bytes).
inline constexpr std::uint16_t kSyncAsPayload = 0x5AA5;
inline constexpr std::size_t kRecordHeaderWords = 12;
inline constexpr std::size_t kMessageHeaderWords = 4;
inline constexpr std::size_t kHeaderWords = kRecordHeaderWords + kMessageHeaderWords;
inline constexpr std::size_t kNavWords = 32;
inline constexpr std::size_t kTimeMarkWords = 32;

// Payload word numbers (1-based) that the navigation and time-mark messages leave unused.
inline constexpr std::size_t kNavSpareWord = 30;
inline constexpr std::size_t kTimeMarkSpareWord = 30;

// value / step rounded to the nearest integer and limited to [lo, hi]; not-a-number gives 0.
std::int64_t quantize(double value, double step, std::int64_t lo, std::int64_t hi);

// Fills 32 payload words (big-endian values) of a navigation message: mode, time tag,
// velocities north/east/up, track angle, roll, pitch, heading, accelerations north/east/up,
// sine of latitude, longitude, height, figure of merit and status.
void encodeNavigation(const NavTruth& truth, std::uint16_t tag, const UnitWords& unit, std::uint16_t* words);

// Fills 32 payload words of a time-mark message: validity, time tag, GPS week and GPS time of day.
void encodeTimeMark(double gpsTimeOfDay, std::uint16_t tag, std::uint16_t gpsWeek, std::uint16_t* words);

// PC time stamp of a record.
struct PcStamp {
  CivilDate date;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// PC time stamp of a moment given in milliseconds since midnight starting `date`.
PcStamp pcStampAt(const CivilDate& date, std::int64_t milliseconds);

struct RecordHeaders {
  PcStamp stamp;
  std::uint32_t sequence = 0;     // record number, shown in the listing as "hdr"
  std::uint16_t commandWord = 0;  // bus command word, shown as "dat"
  bool transmit = false;          // sent by the terminal (T) or to it (R)
  std::uint8_t subaddress = 0;
  std::uint8_t wordCount = 0;  // as stored; 128 and above read as negative
  std::uint16_t terminalStatus = 0;
  std::uint16_t lengthWords = 0;  // header and payload words of the record
};

// Writes the 16 header words (32 bytes) of a record.
void writeHeaders(const RecordHeaders& h, std::uint8_t* out);

inline void putLittle(std::uint8_t* out, std::uint16_t v) {
  out[0] = static_cast<std::uint8_t>(v & 0xFF);
  out[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putBig(std::uint8_t* out, std::uint16_t v) {
  out[0] = static_cast<std::uint8_t>(v >> 8);
  out[1] = static_cast<std::uint8_t>(v & 0xFF);
}

}  // namespace vantrix::synth
