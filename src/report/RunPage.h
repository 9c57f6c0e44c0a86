// The report's page of one run: the header, the ground track and the height panel leading with
// a compact run summary beside them, the other panels on one time axis with the GPS time gaps
// and dropouts shaded and the series broken there, and at the end the folded lists (events,
// files, the console's summary as printed).
#pragma once

#include <string>
#include <vector>

#include "page/ReportPage.h"
#include "report/GapFinder.h"
#include "report/PlotCollector.h"
#include "report/SummaryJson.h"

namespace vantrix::report {

struct RunPageInputs {
  const ReportFacts& facts;
  const PlotCollector& plots;
  const std::vector<TimeBand>& gpsGaps;  // the console's GPS time gaps, in time order
  std::string runDir;
  bool velocities = false, verticalTest = false;
  double spanFromH = 0, spanToH = 0;            // the span of the samples: the page opens on it
  const page::QualityPanel* quality = nullptr;  // the navigation quality panel, when wanted
};

void composeRunPage(page::ReportPage& page, const RunPageInputs& in);

}  // namespace vantrix::report
