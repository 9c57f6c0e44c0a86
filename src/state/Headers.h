// The record header and message header of the current record (drawn in busformat/RecordLayout.h).
//
// Both are written by the record stream (buslog/BusLogReader) for every good record and stay as
// they are until the next one; every later stage may read them.
#pragma once

#include <cstdint>

namespace vantrix {

struct RecordHeader {
  // Written also for a rejected header (the sync words found instead); read by no stage.
  std::int16_t sync1 = 0;
  std::int16_t sync2 = 0;
  // hdr and dat: two numbers the recording PC writes into each header; they mean nothing to the
  // run and are shown only in the listing line.
  std::int32_t hdr = 0;  // words 5-6, little-endian, word 5 the low half
  std::int16_t dat = 0;  // word 8
  // The PC's time stamp of the record. Read by the record stream (PC time, date and listing lines)
  // and by the summary (date, stop time).
  std::int8_t yearSince2000 = 0;
  std::int8_t month = 0;
  std::int8_t day = 0;  // also taken from a rejected header, with the hour
  std::int8_t hour = 0;
  std::int8_t minute = 0;
  std::int8_t second = 0;
  std::int16_t millisecond = 0;
};

struct MessageHeader {
  char transmitReceive = 'R';  // 'T' when the second byte of word 1 is 1; the listing line shows it
  std::int8_t subaddress = 0;  // read by the dispatch of the record loop (run/Run)
  std::int8_t wordCount = 0;   // as stored: a signed byte; the listing line shows it

  // The number of payload words that follow: a count byte of 128 to 255 is taken as unsigned,
  // so the record stream never moves backwards. Read by the record loop, which hands it to the decoders.
  int payloadWords() const { return static_cast<std::uint8_t>(wordCount); }
};

}  // namespace vantrix
