// Lines written through a layout that is known at compile time: the notation is parsed by the
// compiler (the one grammar of lines/Notation.h) into a fixed sequence of items, each with its
// column (lines/LineWalk.h), and the line is composed by code made for that sequence (every
// field's width and decimals a constant, no item interpreted at run time). Same notation, same
// rules and same sink calls as writeLayout: one description of the line either way.
//
// For the layouts of the output steps and the console sample line. A layout here has fields of
// fixed width only (no `A` without a width) and no `/`, and the call hands over at most as many
// values as it has fields; those are compile errors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lines/LineWalk.h"
#include "lines/Notation.h"
#include "text/FieldFormat.h"
#include "text/FixedFieldPlan.h"
#include "text/LineLayout.h"
#include "text/TextSink.h"

namespace vantrix {

namespace compiled {

// The tables the compiler makes of a notation (lines/LineWalk.h), under the writer's names.
using Kind = lines::ItemKind;
using lines::Item;
using lines::kParsed;
using lines::kPlan;
using lines::Step;

// What writeLayout counts as room for text values.
template <typename T>
std::size_t textLength(const T& v) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>)
    return std::string_view(v).size();
  else
    return 0;
}

template <LayoutNotation Notation, std::size_t Values, std::size_t S, typename Tuple>
[[gnu::always_inline]] inline void writeStep(char* line, const Tuple& values) {
  constexpr Step step = kPlan<Notation, Values>.steps[S];
  if constexpr (step.blankFrom < step.column)
    std::memset(line + step.blankFrom, ' ', step.column - step.blankFrom);
  char* out = line + step.column;
  if constexpr (step.kind == Kind::Literal) {
    constexpr auto literal = [] {
      std::array<char, static_cast<std::size_t>(step.width)> text{};
      for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = kParsed<Notation>.literals[step.literalStart + i];
      return text;
    }();
    std::memcpy(out, literal.data(), literal.size());
  } else {
    const auto& v = std::get<step.value>(values);
    using V = std::remove_cvref_t<decltype(v)>;
    if constexpr (step.kind == Kind::Fixed) {
      static_assert(std::is_same_v<V, double>, "an F field takes a double");
      formatFixedField<step.width, step.detail>(out, v);
    } else if constexpr (step.kind == Kind::Integer) {
      static_assert(std::is_integral_v<V>, "an I field takes an integer");
      formatInteger(out, step.width, step.detail, static_cast<std::int64_t>(v));
    } else {
      static_assert(std::is_convertible_v<V, std::string_view>, "an A field takes a text");
      formatText(out, step.width, std::string_view(v));
    }
  }
}

template <LayoutNotation Notation, std::size_t Values, typename Tuple, std::size_t... S>
[[gnu::always_inline]] inline void writeSteps(char* line, const Tuple& values, std::index_sequence<S...>) {
  (writeStep<Notation, Values, S>(line, values), ...);
}

}  // namespace compiled

// Writes the values through the layout as one complete line, exactly as writeLayout would with
// LineLayout::parse(Notation): the same characters and the same room asked of the sink (so the
// sink flushes at the same lines).
template <LayoutNotation Notation, typename... Values>
void writeCompiledLayout(TextSink& sink, const Values&... values) {
  constexpr std::size_t kValues = sizeof...(Values);
  constexpr std::size_t kSteps = compiled::kPlan<Notation, kValues>.count;
  constexpr std::size_t kRoom = compiled::kPlan<Notation, kValues>.maxLineWidth;
  constexpr std::size_t kLength = compiled::kPlan<Notation, kValues>.length;
  const std::size_t textRoom = (std::size_t{0} + ... + compiled::textLength(values));
  char* line = sink.beginLine(kRoom + textRoom);
  compiled::writeSteps<Notation, kValues>(line, std::forward_as_tuple(values...),
                                          std::make_index_sequence<kSteps>{});
  sink.finishLine(kLength);
}

}  // namespace vantrix
