// The seven-line run summary written when the record loop has ended (docs/processing.md, "The end").
#pragma once

namespace vantrix {

class TextSink;
struct RunState;

void writeSummary(const RunState& run, TextSink& console);

}  // namespace vantrix
