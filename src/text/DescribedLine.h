// Writing a line of the system from its description (lines/): one value for each described column,
// or it does not compile. The sample lines are composed by compiled code (CompiledLayout.h); the
// rarer console lines go through their layout parsed when the program starts (LineLayout.h).
#pragma once

#include "lines/LineDescription.h"
#include "text/CompiledLayout.h"
#include "text/LineLayout.h"
#include "text/TextSink.h"

namespace vantrix {

template <const lines::LineDescription& Line, typename... Values>
[[gnu::always_inline]] inline void writeCompiledLine(TextSink& sink, const Values&... values) {
  static_assert(sizeof...(Values) == Line.columns.size(), "one value for each column of the line");
  writeCompiledLayout<lines::kNotationOf<Line>>(sink, values...);
}

// The characters of the line (without its end) composed at `line`, as writeCompiledLine composes
// them in a sink; the line is kCompiledLength<Line> characters long.
template <const lines::LineDescription& Line, typename... Values>
[[gnu::always_inline]] inline void composeCompiledLine(char* line, const Values&... values) {
  static_assert(sizeof...(Values) == Line.columns.size(), "one value for each column of the line");
  constexpr auto kNotation = lines::kNotationOf<Line>;
  compiled::writeSteps<kNotation, sizeof...(Values)>(line, std::forward_as_tuple(values...),
                                                     std::make_index_sequence<lines::kWalkOf<Line>.count>{});
}
// The length of a compiled line without its end, and the room writeCompiledLine asks of the sink
// for it (a line of numbers only).
template <const lines::LineDescription& Line>
inline constexpr std::size_t kCompiledLength = lines::kWalkOf<Line>.length;
template <const lines::LineDescription& Line>
inline constexpr std::size_t kCompiledRoom = lines::kWalkOf<Line>.maxLineWidth;

// A described line's layout, parsed once (a namespace-scope constant, parsed when the program
// starts).
template <const lines::LineDescription& Line>
class ParsedLine {
 public:
  template <typename... Values>
  void write(TextSink& sink, const Values&... values) const {
    static_assert(sizeof...(Values) == Line.columns.size(), "one value for each column of the line");
    writeLayout(sink, layout_, {FieldValue(values)...});
  }

 private:
  LineLayout layout_ = LineLayout::parse(Line.notation);
};

}  // namespace vantrix
