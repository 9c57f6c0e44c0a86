// Splitting one line (without its line end) into the fields of a fixed layout.
#pragma once

#include <string>
#include <string_view>

#include "runfiles/FieldText.h"
#include "runfiles/FixedLayout.h"

namespace vantrix::runfiles {

// Fills `fields` (room for layout.fieldCount() entries) from `line`. Returns an empty string when
// the line is a line of the layout, otherwise why it is not, naming the column ("column 24: ...").
// The field texts point into `line`.
std::string parseLine(const FixedLayout& layout, std::string_view line, FieldText* fields);

// As parseLine, for a line to be compared with `like`, a line of the same layout already split
// into `likeFields`: a field whose columns hold the same text in both takes its value from there
// instead of being parsed again (its text still points into `line`).
std::string parseLineLike(const FixedLayout& layout, std::string_view line, FieldText* fields,
                          std::string_view like, const FieldText* likeFields);

// The quick split of FieldCheck::TimeOnly: fields cut at their columns and classified by their
// first characters, only the first field parsed. False when the length or the first field is wrong.
bool splitLine(const FixedLayout& layout, std::string_view line, FieldText* fields);

// FieldCheck::LineOnly: the length checked, only the first field parsed into `first`.
bool splitFirstField(const FixedLayout& layout, std::string_view line, FieldText* first);

// True when `line` is a line of `layout`; fills `fields` like parseLine.
inline bool matchesLine(const FixedLayout& layout, std::string_view line, FieldText* fields) {
  return parseLine(layout, line, fields).empty();
}

}  // namespace vantrix::runfiles
