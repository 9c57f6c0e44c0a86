// Decoding the time-mark message of subaddress 8 and reporting gaps in GPS time
// (docs/processing.md, "Decoders"; the payload is drawn in busformat/RecordLayout.h).
#pragma once

namespace vantrix {

class BusLogReader;
struct StoredWord;
class TextSink;
struct RunState;

// Reads the payload, updates the TimeMarkState and writes a gap line when the GPS time jumped by
// more than 1.5 s. False when the recording ended inside the payload (only the count has grown).
[[nodiscard]] bool decodeTimeMark(BusLogReader& reader, RunState& run, TextSink& console, int payloadWords);

// decodeTimeMark of a message whose `payloadWords` words lie whole at `payload`.
void decodeTimeMarkWords(RunState& run, TextSink& console, const StoredWord* payload, int payloadWords);

}  // namespace vantrix
