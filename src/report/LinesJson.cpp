/*
 * Turns the line descriptions in lines/ and the layouts in runfiles/ into one JSON text.
 * describedLinesJson gathers the names and fixed texts and has lineJson spell out the described
 * layouts, item by item with their columns. No state is kept between calls: the text follows from
 * the tables alone.
 */
#include "report/LinesJson.h"

#include <nlohmann/json.hpp>

#include "lines/ConsoleLines.h"
#include "lines/FileLines.h"
#include "runfiles/DescribedLayouts.h"

namespace vantrix::report {
namespace {

using nlohmann::json;

const char* typeName(runfiles::FieldType type) {
  switch (type) {
    case runfiles::FieldType::Integer: return "integer";
    case runfiles::FieldType::Fixed: return "fixed";
    case runfiles::FieldType::Text: return "text";
    default: return "literal";
  }
}

json lineJson(const runfiles::DescribedLayout& described) {
  const lines::LineDescription& line = *described.line;
  json items = json::array();
  // Columns count from 1 and "last" is inclusive: a literal of 2 characters followed by a field of
  // width 8 gives 1 to 2 and 3 to 10.
  std::size_t column = 1;
  std::size_t field = 0;
  for (const runfiles::LayoutItem& item : described.layout.items()) {
    const std::size_t width =
        item.type == runfiles::FieldType::Literal ? item.text.size() : static_cast<std::size_t>(item.width);
    json entry = {{"type", typeName(item.type)}, {"first", column}, {"last", column + width - 1}};
    if (item.type == runfiles::FieldType::Literal) {
      entry["text"] = item.text;
    } else {
      // line.columns has no entry for literals, so field moves on only here. The description must
      // list its columns in the order of the layout's other items, and as many of them, or names
      // pair with the wrong item or the index runs past the end.
      const lines::Column& c = line.columns[field++];
      entry.update({{"name", c.name},
                    {"unit", c.unit},
                    {"label", c.label},
                    {"meaning", c.meaning},
                    {"width", item.width},
                    {"decimals", item.decimals}});
    }
    items.push_back(std::move(entry));
    column += width;
  }
  return {{"name", line.name},
          {"notation", line.notation},
          {"length", described.layout.length()},
          {"items", std::move(items)}};
}

}  // namespace

std::string describedLinesJson() {
  json files = json::array();
  for (const lines::LineDescription* line : lines::kFileLines) files.push_back(line->name);
  json summary = json::array();
  for (const lines::LineDescription* line : lines::kSummaryLines) summary.push_back(line->name);
  json all = json::array();
  for (const runfiles::DescribedLayout& described : runfiles::describedLayouts())
    all.push_back(lineJson(described));
  json rejection = json::array(
      {lines::kRejectionText, "(word number)", lines::kRejectionSyncText, "(sync word 1)", "(sync word 2)"});
  json header = json::array();
  for (std::string_view text : lines::kColumnHeaderTexts) header.push_back(text);
  // Each inner json{...} list of name and value pairs becomes an object, and json::array keeps the
  // two in a list.
  json list = json::array({json{{"name", "rejection"}, {"items", std::move(rejection)}},
                           json{{"name", "column header"}, {"items", std::move(header)}}});
  json out = {{"files", std::move(files)},
              {"summary", std::move(summary)},
              {"lines", std::move(all)},
              {"list_lines", std::move(list)}};
  return out.dump(1) + "\n";
}

}  // namespace vantrix::report
