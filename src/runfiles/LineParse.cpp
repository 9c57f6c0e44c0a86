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

}  // namespace vantrix::runfiles
