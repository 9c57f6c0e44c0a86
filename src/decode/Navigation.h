// Decoding the navigation messages of subaddresses 17 and 29 (docs/processing.md, "Decoders"; the
// payload is drawn in busformat/RecordLayout.h).
#pragma once

namespace vantrix {

class BusLogReader;
struct RunState;

// Counts the message, reads its `payloadWords` words into the navigation payload buffer (words
// beyond the 32nd are read and dropped) and decodes the NavSample from the buffer. False when
// the recording ended inside the payload; the NavSample then keeps its previous values.
[[nodiscard]] bool decodeNavigation(BusLogReader& reader, RunState& run, int payloadWords);

// Payload words into the NavSample, from the buffer as it stands.
void decodeNavSample(RunState& run);

}  // namespace vantrix
