// The bus-log recording: how its words form records, and the sizes the record stream relies on.
//
// The recording is a bare sequence of 16-bit words, numbered from 1, with no file header. Each
// message of the bus stands as one record; records follow each other without gaps, and only the
// two sync words show where one begins. Header words are little-endian values, payload words
// big-endian ones (see WordFunctions.h).
//
//   word   record header (12 words)            b1 (lower offset)     b2
//   ----   ---------------------------------   -------------------   -----------------
//   1, 2   sync words, 0xA55A each             0x5A                  0xA5
//   3, 4   not used
//   5, 6   hdr: 32 bits, word 5 the low half
//   7      not used
//   8      dat
//   9                                          year - 2000           month
//   10                                         day of month          hour
//   11                                         minute                second
//   12     millisecond of the PC time stamp
//
//   word   message header (4 words)            b1                    b2
//   ----   ---------------------------------   -------------------   -----------------
//   1      transmit/receive flag               not used              1: transmitted
//   2                                          subaddress            payload word count
//   3, 4   not used
//
//   word   payload, subaddress 17 or 29 (navigation), big-endian; pairs are 32 bits, high first
//   ----   ---------------------------------------------------------------------------------
//   1      mode (raw)                 2      time tag (unsigned)
//   3, 4   vel1                       5, 6   vel2                   7, 8   vel3 (vertical, up)
//   9      ang9                       10     roll     11  pitch     12     heading
//   14     acc1                       15     acc2                   16     acc3 (vertical)
//   21, 22 sine of latitude           23, 24 longitude              25     height
//   26     figure of merit (raw)      29     status bits            13, 17-20, 27, 28, 30-32 unused
//
//   word   payload, subaddress 8 (time mark)
//   ----   ---------------------------------------------------------------------------------
//   2      time tag (unsigned)        19, 20 GPS time of day (32 bits, high first)
//
// The scale of every payload field is in Scales.h; docs/recording-format.md tells the whole story.
#pragma once

#include <array>
#include <cstdint>

#include "busformat/WordFunctions.h"

namespace vantrix {

// Both sync words of a record header hold 0xA55A (little-endian; -23206 as signed).
inline constexpr std::uint16_t kSyncWord = 0xA55A;
inline constexpr StoredWord kSyncStored{0x5A, 0xA5};

inline constexpr int kBytesPerWord = 2;
inline constexpr int kRecordHeaderWords = 12;
inline constexpr int kMessageHeaderWords = 4;

// 0-based positions of the words in a record header (as drawn above).
namespace recordword {
inline constexpr int kSync1 = 0;
inline constexpr int kSync2 = 1;
inline constexpr int kHdrLow = 4;
inline constexpr int kHdrHigh = 5;
inline constexpr int kDat = 7;
inline constexpr int kYearMonth = 8;
inline constexpr int kDayHour = 9;
inline constexpr int kMinuteSecond = 10;
inline constexpr int kMillisecond = 11;
}  // namespace recordword

// 0-based positions of the words in a message header, and the flag value of a transmitted message.
namespace messageword {
inline constexpr int kTransmitFlag = 0;
inline constexpr int kSubaddressAndCount = 1;
}  // namespace messageword
inline constexpr std::uint8_t kTransmitted = 1;

// 0-based positions of the words in a navigation message's payload (as drawn above: position n
// is payload word n + 1). A 32-bit field is the pair at its position and the next, high half first.
namespace navword {
inline constexpr int kMode = 0;
inline constexpr int kTimeTag = 1;
inline constexpr int kVel1 = 2;
inline constexpr int kVel2 = 4;
inline constexpr int kVel3 = 6;
inline constexpr int kAng9 = 8;
inline constexpr int kRoll = 9;
inline constexpr int kPitch = 10;
inline constexpr int kHeading = 11;
inline constexpr int kAcc1 = 13;
inline constexpr int kAcc2 = 14;
inline constexpr int kAcc3 = 15;
inline constexpr int kSineOfLatitude = 20;
inline constexpr int kLongitude = 22;
inline constexpr int kHeight = 24;
inline constexpr int kFigureOfMerit = 25;
inline constexpr int kStatus = 28;
}  // namespace navword

// 0-based positions of the words in a time mark's payload.
namespace timemarkword {
inline constexpr int kTimeTag = 1;
inline constexpr int kGpsTimeOfDay = 18;  // 32 bits, high half first
}  // namespace timemarkword

// The year byte counts from this year.
inline constexpr std::int32_t kYearBase = 2000;

// The largest message of the bus, in payload words; longer payloads are read past, not kept.
inline constexpr int kPayloadBufferWords = 32;

// The words of the latest message of one kind: a short message overwrites only the words it
// carries, the others keep the values of earlier messages.
using PayloadBuffer = std::array<StoredWord, kPayloadBufferWords>;

// Subaddresses the system knows by number.
inline constexpr std::int8_t kTimeMarkSubaddress = 8;
inline constexpr std::int8_t kNavigationSubaddress17 = 17;
inline constexpr std::int8_t kNavigationSubaddress29 = 29;

}  // namespace vantrix
