// Reading a message's payload into the buffer of its kind.
#pragma once

#include <cstring>

#include "busformat/RecordLayout.h"
#include "buslog/BusLogReader.h"

namespace vantrix {

// Reads `count` words; the first 32 land in `buffer`, the rest are read and dropped so that irec
// stays in step with the record layout. False when the recording ends first.
[[nodiscard]] inline bool readPayload(BusLogReader& reader, PayloadBuffer& buffer, int count) {
  if (count == kPayloadBufferWords) {  // the usual message: the whole buffer, in one copy
    if (const StoredWord* words = reader.nextWordsInBlock(count)) {
      std::memcpy(buffer.data(), words, sizeof buffer);
      return true;
    }
  }
  const int kept = count < kPayloadBufferWords ? count : kPayloadBufferWords;
  if (kept > 0 && !reader.readWords(buffer.data(), kept)) return false;
  StoredWord dropped;
  for (int i = kept; i < count; ++i)
    if (!reader.readWord(dropped)) return false;
  return true;
}

}  // namespace vantrix
