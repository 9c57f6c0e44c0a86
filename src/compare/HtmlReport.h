// The comparison as an offline page in the style of vantrix-report (--html FILE): a table of the
// files, each file's findings, and a panel of the difference over time for every column that
// differs. The panels can also go into another page (vantrix-report --compare).
#pragma once

#include <string>

#include "compare/Comparison.h"
#include "page/ReportPage.h"

namespace vantrix::compare {

// Adds to `page` a section with the findings and one panel per column whose numbers differ
// (panel ids "coo-lat_deg", "vel-vel1_m_s", ...).
void addComparison(page::ReportPage& page, const RunComparison& comparison);

std::string comparisonPage(const RunComparison& comparison);

}  // namespace vantrix::compare
