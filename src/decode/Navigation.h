// Decoding the navigation messages of subaddresses 17 and 29 (docs/processing.md, "Decoders"; the
// payload is drawn in busformat/RecordLayout.h).
#pragma once

namespace vantrix {

class BusLogReader;
struct StoredWord;
struct RunState;
struct ChunkWalk;

// Counts the message, reads its `payloadWords` words into the NavSample's payload words (words
// beyond the 32nd are read and dropped) and decodes the fields every sample uses. False when the
// recording ended inside the payload; the NavSample, words included, then stays as it was.
[[nodiscard]] bool decodeNavigation(BusLogReader& reader, RunState& run, int payloadWords);

// The NavSample's eagerly decoded fields from its payload words as they stand.
void decodeNavSample(RunState& run);

// decodeNavigation of a message whose `payloadWords` words lie whole at `payload`.
void decodeNavigationWords(RunState& run, const StoredWord* payload, int payloadWords);

// For a run on several cores (a worker's hook, buslog/ChunkPool): one DecodedSample for each event
// of `walk`, the fields of each dispatched navigation message with a whole payload decoded as
// decodeNavigationWords decodes them.
void decodeChunkSamples(ChunkWalk& walk);

}  // namespace vantrix
