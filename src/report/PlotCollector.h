// Gathers what the page plots while the run's lines stream past: the min/max-thinned series of
// each panel and a thinned ground track, in bounded memory. The three add functions touch
// separate members, so each file may be fed from a thread of its own. Each file's series break
// at the gaps in its times (GapFinder): a GPS time gap the lines skip over, or a dropout.
#pragma once

#include <memory>
#include <vector>

#include "page/MinMaxDecimator.h"
#include "page/ReportPage.h"
#include "report/DetailFiles.h"
#include "report/GapFinder.h"
#include "runfiles/RunFileReader.h"

namespace vantrix::report {

class PlotCollector {
 public:
  // `gpsGaps`: the console's GPS time gaps in time order (outlives the collector); `intervalS`:
  // the run's output interval, 0 when unknown.
  explicit PlotCollector(const std::vector<TimeBand>* gpsGaps = nullptr, double intervalS = 0,
                         std::size_t maxBuckets = 1000, std::size_t maxTrackPoints = 4000);
  ~PlotCollector();

  // Keeps every line in chunk files in `folder` too (before the first add).
  void keepDetail(DetailFolder& folder);
  // After the last line of every file: ends the chunk files; their index for the page.
  void finishDetail();
  std::string detailIndex() const;
  std::size_t detailFiles() const;
  std::uint64_t detailBytes() const;

  void addCoordinates(const runfiles::RunLine& coo);
  void addVelocities(const runfiles::RunLine& vel);
  void addVerticalTest(const runfiles::RunLine& test);

  // The panels, in page order; velocity and test panels only when their files were read.
  void addPanelsTo(page::ReportPage& page, bool velocities, bool verticalTest) const;
  page::TrackPanel track() const;
  // The dropouts in the coordinates lines' times, in time order.
  const std::vector<TimeBand>& dropouts() const { return cooGaps_.dropouts(); }
  // The GPS time gaps that the coordinates lines skip over, from the line before to the one after.
  const std::vector<TimeBand>& gpsGapsSkipped() const { return cooGaps_.gpsGapsSkipped(); }

 private:
  page::MinMaxDecimator height_, attitude_, heading_, velocity_, acceleration_, vertical_;
  GapFinder cooGaps_, velGaps_, testGaps_;
  std::unique_ptr<DetailWriter> cooDetail_, velDetail_, testDetail_;
  // Heading unwrapping: the previous heading and the multiple of 360 added so far. From here on
  // written by the coordinates' thread alone: on cache lines apart from the pointers above, which
  // the other threads read on every line.
  alignas(128) double previousHeading_;
  double headingTurns_ = 0;
  // Ground track: the first point is the origin; every stride-th point is kept.
  bool haveOrigin_ = false;
  double lat0_ = 0, lon0_ = 0, eastPerDegree_ = 0;
  std::size_t maxTrackPoints_;
  std::size_t trackStride_ = 1;
  std::size_t trackSeen_ = 0;
  std::vector<double> trackTime_, trackEast_, trackNorth_;
  double lastTrack_[3];
};

}  // namespace vantrix::report
