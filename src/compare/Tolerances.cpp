/*
 * Turns NAME=VALUE settings into a map from column name to the largest difference that still
 * counts as equal. The accepted names are gathered from the layouts of the run files and the run
 * summary, so a new field in a layout can be given a tolerance without a change here. Parsing
 * stops at the first bad setting and returns its problem, never a partly filled set.
 */
#include "compare/Tolerances.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "runfiles/ConsoleLayouts.h"
#include "runfiles/RunFileLayouts.h"

namespace vantrix::compare {
namespace {

void addFieldNames(const runfiles::FixedLayout& layout, std::vector<std::string>& names) {
  for (std::size_t f = 0; f < layout.fieldCount(); ++f) names.emplace_back(layout.field(f).name);
}

}  // namespace

std::vector<std::string> Tolerances::knownNames() {
  std::vector<std::string> names;
  for (auto file :
       {runfiles::RunFile::Coordinates, runfiles::RunFile::Velocities, runfiles::RunFile::VerticalTest}) {
    addFieldNames(runfiles::runFileLayout(file).layout, names);
  }
  for (const runfiles::FixedLayout& layout : runfiles::summaryLayouts()) addFieldNames(layout, names);
  return names;
}

files::Expected<Tolerances> Tolerances::parse(const std::vector<std::string>& settings) {
  const std::vector<std::string> known = knownNames();
  Tolerances tolerances;
  for (const std::string& setting : settings) {
    // The first "=" splits the setting: "lat_deg=1e-7" gives "lat_deg" and "1e-7", while a second
    // "=" lands in the value and fails as a number.
    std::size_t equals = setting.find('=');
    if (equals == std::string::npos) {
      return files::Problem{"--tolerance " + setting + ": NAME=VALUE expected"};
    }
    std::string name = setting.substr(0, equals);
    std::string text = setting.substr(equals + 1);
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      std::string list;
      for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
      return files::Problem{"--tolerance " + setting + ": no column " + name + " (columns: " + list + ")"};
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it cannot use, so "1e-7m" is caught only by
    // the check on the end. It also accepts "inf" and "nan", which isfinite turns away.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0) {
      return files::Problem{"--tolerance " + setting + ": the value must be a number of at least 0"};
    }
    // A name given twice keeps its last value.
    tolerances.values_[name] = value;
  }
  return tolerances;
}

// No value means that no tolerance was set, which callers can tell apart from a tolerance of 0.
std::optional<double> Tolerances::of(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace vantrix::compare
