// The comparison as JSON (vantrix-compare --json): the same findings as the text report.
#pragma once

#include <nlohmann/json.hpp>

#include "compare/Comparison.h"

namespace vantrix::compare {

nlohmann::ordered_json comparisonJson(const RunComparison& comparison);

}  // namespace vantrix::compare
