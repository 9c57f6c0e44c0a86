/*
 * Cuts a line into fields by walking the layout's items with a running column, at three depths:
 * every column checked, every field cut but only the first parsed, or the first field alone. Each
 * depth first compares the line's length with the layout's, so the cuts that follow stay inside
 * the line. The comparing variant takes over values from a line already split and falls back on
 * the full parse for its error text.
 */
#include "runfiles/LineParse.h"

namespace vantrix::runfiles {

std::string parseLine(const FixedLayout& layout, std::string_view line, FieldText* fields) {
  if (line.size() != layout.length()) {
    return "length " + std::to_string(line.size()) + " instead of " + std::to_string(layout.length()) +
           " characters";
  }
  std::size_t column = 0;
  for (const LayoutItem& item : layout.items()) {
    if (item.type == FieldType::Literal) {
      if (line.substr(column, item.text.size()) != item.text) {
        // `column` counts from 0 but messages count from 1: a wrong literal at the very start is
        // reported as column 1.
        return "column " + std::to_string(column + 1) + ": \"" + std::string(item.text) + "\" expected";
      }
      column += item.text.size();
      continue;
    }
    std::string_view raw = line.substr(column, static_cast<std::size_t>(item.width));
    if (!parseField(item, raw, *fields)) {
      return "column " + std::to_string(column + 1) + ": \"" + std::string(raw) + "\" is not a value of " +
             std::string(item.name);
    }
    ++fields;
    column += static_cast<std::size_t>(item.width);
  }
  return {};
}

std::string parseLineLike(const FixedLayout& layout, std::string_view line, FieldText* fields,
                          std::string_view like, const FieldText* likeFields) {
  // A line that is no line of the layout is left to parseLine, for the same words.
  if (line.size() != layout.length() || like.size() != layout.length())
    return parseLine(layout, line, fields);
  std::size_t column = 0;
  std::size_t n = 0;
  for (const LayoutItem& item : layout.items()) {
    if (item.type == FieldType::Literal) {
      if (line.substr(column, item.text.size()) != item.text) return parseLine(layout, line, fields);
      column += item.text.size();
      continue;
    }
    std::size_t width = static_cast<std::size_t>(item.width);
    std::string_view raw = line.substr(column, width);
    if (sameFieldText(raw, like.substr(column, width))) {
      // The copied entry's `raw` still points into `like`, so the next line turns it to this
      // line's own text.
      fields[n] = likeFields[n];
      fields[n].raw = raw;
    } else if (!parseField(item, raw, fields[n])) {
      // Parsing restarts at the first column and overwrites the fields filled so far.
      return parseLine(layout, line, fields);
    }
    ++n;
    column += width;
  }
  return {};
}

bool splitLine(const FixedLayout& layout, std::string_view line, FieldText* fields) {
  if (line.size() != layout.length()) return false;
  std::size_t column = 0;
  bool first = true;
  for (const LayoutItem& item : layout.items()) {
    if (item.type == FieldType::Literal) {
      // Literals are stepped over without being compared, so a line with other text in a literal's
      // columns still passes here.
      column += item.text.size();
      continue;
    }
    std::string_view raw(line.data() + column, static_cast<std::size_t>(item.width));
    column += static_cast<std::size_t>(item.width);
    if (first) {
      if (!parseField(item, raw, *fields)) return false;
      first = false;
    } else {
      classifyField(item, raw, *fields);
    }
    ++fields;
  }
  return true;
}

bool splitFirstField(const FixedLayout& layout, std::string_view line, FieldText* first) {
  if (line.size() != layout.length()) return false;
  std::size_t column = 0;
  for (const LayoutItem& item : layout.items()) {
    if (item.type == FieldType::Literal) {
      column += item.text.size();
      continue;
    }
    return parseField(item, std::string_view(line.data() + column, static_cast<std::size_t>(item.width)),
                      *first);
  }
  // Reached only when the layout has no field at all.
  return false;
}

}  // namespace vantrix::runfiles
