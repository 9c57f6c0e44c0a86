// Tolerances per column: `--tolerance lat_deg=1e-7` counts differences of at most 1e-7 in the
// column lat_deg as equal. Names are the column names of the run files (as in vantrix-report's
// CSV header) and the names of the run summary's values (as in its summary.json).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/Expected.h"

namespace vantrix::compare {

class Tolerances {
 public:
  // Parses "NAME=VALUE" settings; the problem with an unknown name or a value that is not a
  // finite number of at least zero.
  static files::Expected<Tolerances> parse(const std::vector<std::string>& settings);

  std::optional<double> of(const std::string& name) const;
  bool empty() const { return values_.empty(); }
  const std::map<std::string, double>& all() const { return values_; }

  // Every name a tolerance may be given for.
  static std::vector<std::string> knownNames();

 private:
  std::map<std::string, double> values_;
};

}  // namespace vantrix::compare
