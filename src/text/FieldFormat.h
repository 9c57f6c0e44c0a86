// Editing one value into a fixed-width field: the integer, fixed-point and text field rules.
//
// Every function writes exactly `width` characters at `out` (the text field `A` without a width
// writes the whole value). Nothing here allocates; these run for every field of every line.
#pragma once

#include <cstdint>
#include <string_view>

#include "lines/Notation.h"  // kMaxFieldWidth: every buffer here is sized by it

namespace vantrix {

// Widths are 1 to kMaxFieldWidth, minDigits and decimals 0 to the width (LineLayout checks).

// `Iw.m`: at least `minDigits` digits, "-" for a negative value, right-aligned; w "*" when the
// result is longer than the field.
void formatInteger(char* out, int width, int minDigits, std::int64_t value);

// `Fw.d`, the fast route: the table route of FixedFieldPlan.h for fields of up to 16 columns with
// 1 to 7 decimals, formatFixedWide for every other field and for the values it leaves.
void formatFixed(char* out, int width, int decimals, double value);

// `Fw.d` for every field and value that formatFixed's table route (FixedFieldPlan.h) leaves:
// the same rules in integer arithmetic up to 15 decimals and 10^15, the reference route beyond.
void formatFixedWide(char* out, int width, int decimals, double value);

// `Fw.d`, the reference route: rounding judged on the decimal expansion taken to 18 significant
// digits (a general conversion), at most 16 significant digits kept.
void formatFixedExact(char* out, int width, int decimals, double value);

// `Aw`: the first w characters of a longer value, or the value right-aligned in w columns.
void formatText(char* out, int width, std::string_view value);

}  // namespace vantrix
