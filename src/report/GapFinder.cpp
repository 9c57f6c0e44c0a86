/*
 * Sorts the steps between sample times into usual ones, GPS time gaps and dropouts, one line at a
 * time. gpsGapBands turns console events into bands sorted by their end, which the search in
 * GapFinder::step needs. A finder carries state from call to call, so it serves one file and takes
 * its times in file order.
 */
#include "report/GapFinder.h"

#include <algorithm>
#include <cmath>

namespace vantrix::report {
namespace {

constexpr std::size_t kStepsForMedian = 31;

}  // namespace

std::vector<TimeBand> gpsGapBands(const runfiles::ConsoleLog& console) {
  std::vector<TimeBand> bands;
  for (const runfiles::ConsoleEvent& event : console.events) {
    if (event.kind != runfiles::EventKind::GpsTimeGap || !std::isfinite(event.timeH)) continue;
    double length = std::isfinite(event.gapSeconds) && event.gapSeconds > 0 ? event.gapSeconds / 3600 : 0;
    bands.push_back({event.timeH - length, event.timeH});
  }
  std::sort(bands.begin(), bands.end(), [](const TimeBand& a, const TimeBand& b) { return a.toH < b.toH; });
  return bands;
}

GapFinder::GapFinder(const std::vector<TimeBand>* gpsGaps, double intervalS)
    : gpsGaps_(gpsGaps), intervalH_(intervalS > 0 ? intervalS / 3600.0 : 0), last_(0) {}

double GapFinder::usualH() const { return usual_ > 0 ? usual_ : intervalH_; }

GapFinder::Step GapFinder::step(double t) {
  if (std::isnan(t)) return Step::Usual;
  if (!haveLast_) {
    haveLast_ = true;
    last_ = t;
    return Step::Usual;
  }
  double from = last_, d = t - last_;
  // A time that runs backwards leaves last_ at the latest one, so the return to it is not taken
  // for a gap.
  if (t > last_) last_ = t;
  if (!(d > 0)) return Step::Usual;
  // Until 31 positive steps are in, usual_ stays 0 and usualH() gives the output interval; without
  // one, no gap is reported.
  if (usual_ == 0) {
    firstSteps_.push_back(d);
    if (firstSteps_.size() == kStepsForMedian) {
      std::nth_element(firstSteps_.begin(), firstSteps_.begin() + kStepsForMedian / 2, firstSteps_.end());
      usual_ = firstSteps_[kStepsForMedian / 2];
      firstSteps_.clear();
      firstSteps_.shrink_to_fit();
    }
  }
  double usual = usualH();
  // With a usual step of 0.1 s, 0.4 s passes the factor of three but is just 0.3 s longer, so it
  // is usual; 0.7 s is a gap.
  if (usual <= 0 || !(d > 3 * usual && d - usual >= 0.5 / 3600) || gaps_ == kMaxGaps) return Step::Usual;
  ++gaps_;
  if (gpsGaps_) {
    // The console's gap ends at a time mark; the lines either side may lie a little outside it.
    double slack = usual + 1.0 / 3600;
    auto band = std::lower_bound(gpsGaps_->begin(), gpsGaps_->end(), from - slack,
                                 [](const TimeBand& b, double value) { return b.toH < value; });
    if (band != gpsGaps_->end() && band->fromH <= t + slack) {
      skipped_.push_back({from, t});
      return Step::GpsGap;
    }
  }
  dropouts_.push_back({from, t});
  return Step::Dropout;
}

}  // namespace vantrix::report
