// The record chain of one chunk of the recording, walked on its own, for a run on several cores.
//
// Where a record begins depends only on the words and the wanted subaddress: a good header is
// followed by its message header and, unless it is another wanted subaddress, its payload; a bad
// one by a scan for the next sync word. So a walk that starts at any record of the run's chain
// goes on exactly along it. A chunk's walk starts at the first pair of sync words in the chunk
// and notes every record the run must see one by one (the dispatched ones and the rejected
// headers), with the counts of the records passed over between them. The main thread uses it only
// from a record that it knows lies on both chains; everything the walk cannot settle from the
// chunk's own words (a record that reaches past the words read, the end of the recording) is left
// to the record stream itself.
#pragma once

#include <cstdint>
#include <vector>

#include "busformat/WordFunctions.h"

namespace vantrix {

// Messages passed over: all of them, and those of the subaddresses the summary counts (8 is never
// passed over).
struct PassedCounts {
  std::uint32_t all = 0;
  std::uint32_t sub6 = 0;
  std::uint32_t sub16 = 0;
  std::uint32_t sub17 = 0;
  std::uint32_t sub29 = 0;
};

// A record the run sees one by one: a good header whose message goes to the dispatch, or a
// rejected header.
struct ChunkEvent {
  std::int64_t position = 0;  // index (from 0) of the record header's first word
  // The last record passed over since the event before (or the walk's start), -1 when none: its
  // headers are the run's current ones when a rejected header comes.
  std::int64_t lastPassed = -1;
  PassedCounts passed;  // passed over since the event before (or the walk's start)
  bool rejected = false;
};

// Where a walk left the chunk: at the record that starts at `position`, or scanning for the sync
// word from `position` on (after a rejected header whose scan found none in the chunk). A walk
// that stopped at a record it could not settle (see above) leaves it `AtRecord` too, the record
// not walked.
struct ChunkExit {
  enum Kind : std::uint8_t { AtRecord, Scanning } kind = AtRecord;
  std::int64_t position = 0;
  bool unsettled = false;  // the walk stopped before the record at `position`, in the chunk
};

// The fields every sample uses of a dispatched navigation message, decoded by the worker that
// walked its chunk (the hook given to ChunkPool; this layer does not see the decoders), so that
// the main thread need not touch the words another core has read. `whole`: the message is of
// subaddress 17 or 29 and carries its 32 payload words (a shorter one merges into the words
// before, and is decoded by the main thread); the other fields hold only then.
struct DecodedSample {
  double tag = 0.0;
  double h = 0.0;
  double vel1 = 0.0;
  double vel2 = 0.0;
  double vel3 = 0.0;
  double acc1 = 0.0;
  double acc2 = 0.0;
  double acc3 = 0.0;
  std::int16_t status = 0;
  std::int8_t day = 0;         // the record header's day, as the day offset takes it
  std::int8_t subaddress = 0;  // 17 or 29
  bool whole = false;
};

struct ChunkWalk {
  std::int64_t start = 0;             // the chunk's first word
  std::int64_t end = 0;               // and the first word after it: the walk notes records before it
  std::int64_t available = 0;         // first word not read (the chunk and some words after it)
  const StoredWord* words = nullptr;  // word i of the recording at words[i - start]
  std::int64_t firstSync = -1;        // first word in [start, end) equal to the sync word; -1: none
  std::int64_t chainStart = -1;       // first pair of sync words in [start, end); -1: none
  std::vector<ChunkEvent> events;
  std::vector<DecodedSample> samples;  // one for each event when the pool decodes them, else none
  std::int64_t tailLastPassed = -1;    // as an event's, after the last event
  PassedCounts tailPassed;
  ChunkExit exit;

  const StoredWord* at(std::int64_t index) const { return words + (index - start); }
};

// Words a record can reach past its first: both headers and the longest payload.
inline constexpr std::int64_t kLongestRecordWords = 12 + 4 + 255;

// Walks the chunk [walk.start, walk.end) whose words (read up to walk.available) are set in
// `walk`, for a run that wants `wanted`; fills the rest of `walk`.
void walkChunk(ChunkWalk& walk, std::int8_t wanted);

// The first word at or after `from`, before `until`, equal to the sync word; -1 when none.
std::int64_t findSyncWord(const ChunkWalk& walk, std::int64_t from, std::int64_t until);

}  // namespace vantrix
