// Finds the gaps in one file's sample times: a step between two lines far above the run's usual
// step. The usual step is the median of the first steps (the output interval until then, when
// the console gives one); a step more than three times as long and at least half a second longer
// is a gap. A gap that overlaps one of the console's GPS time gaps is that gap; any other is a
// dropout (the unit sent no navigation for a while).
#pragma once

#include <cstddef>
#include <vector>

#include "runfiles/ConsoleLog.h"

namespace vantrix::report {

struct TimeBand {
  double fromH, toH;
};

// The console's GPS time gaps as bands of sample time (each ends at its time), in time order.
std::vector<TimeBand> gpsGapBands(const runfiles::ConsoleLog& console);

// Cache-line aligned: written on every line by one thread while its neighbours belong to others.
class alignas(128) GapFinder {
 public:
  enum class Step { Usual, GpsGap, Dropout };

  // `gpsGaps` in time order; `intervalS` the run's output interval (0 or less when unknown or
  // every sample).
  GapFinder(const std::vector<TimeBand>* gpsGaps, double intervalS);

  // The step from the previous time to `t` (NaN times are passed over).
  Step step(double t);

  // The dropouts found, each from the last line before it to the first after it; at most
  // kMaxGaps gaps of either kind are reported, later ones count as usual steps.
  const std::vector<TimeBand>& dropouts() const { return dropouts_; }
  // Every gap found (GPS time gaps the lines skip over, then dropouts), in time order each.
  const std::vector<TimeBand>& gpsGapsSkipped() const { return skipped_; }
  static constexpr std::size_t kMaxGaps = 1000;

 private:
  double usualH() const;

  const std::vector<TimeBand>* gpsGaps_;
  double intervalH_;
  double last_;
  bool haveLast_ = false;
  std::vector<double> firstSteps_;  // positive steps, until the median is taken
  double usual_ = 0;                // the median, once taken
  std::size_t gaps_ = 0;
  std::vector<TimeBand> dropouts_, skipped_;
};

}  // namespace vantrix::report
