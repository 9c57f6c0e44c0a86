#include "report/PlotCollector.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "runfiles/RunFileLayouts.h"

namespace vantrix::report {
using page::ReportPage;
using page::SeriesPanel;
using page::TrackPanel;

namespace {

namespace coo = runfiles::coo;
namespace vel = runfiles::vel;
namespace test = runfiles::test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Mean earth radius; the track is a flat picture of a flight, not a survey.
constexpr double kKmPerDegree = 6371.0088 * std::numbers::pi / 180.0;

}  // namespace

PlotCollector::PlotCollector(const std::vector<TimeBand>* gpsGaps, double intervalS, std::size_t maxBuckets,
                             std::size_t maxTrackPoints)
    : height_(3, maxBuckets),
      attitude_(2, maxBuckets),
      heading_(1, maxBuckets),
      velocity_(3, maxBuckets),
      acceleration_(3, maxBuckets),
      vertical_(3, maxBuckets),
      cooGaps_(gpsGaps, intervalS),
      velGaps_(gpsGaps, intervalS),
      testGaps_(gpsGaps, intervalS),
      previousHeading_(kNaN),
      maxTrackPoints_(maxTrackPoints < 2 ? 2 : maxTrackPoints),
      lastTrack_{kNaN, kNaN, kNaN} {}

void PlotCollector::addCoordinates(const runfiles::RunLine& line) {
  const auto& f = line.fields;
  double t = f[coo::time].finite();
  if (cooGaps_.step(t) != GapFinder::Step::Usual) {
    for (page::MinMaxDecimator* d : {&height_, &attitude_, &heading_}) d->breakBefore();
  }
  double h = f[coo::height].finite(), integrated = f[coo::intHeight].finite();
  double heights[3] = {h, integrated, h - integrated};
  height_.add(t, heights);
  double attitude[2] = {f[coo::pitch].finite(), f[coo::roll].finite()};
  attitude_.add(t, attitude);

  double heading = f[coo::heading].finite();
  if (!std::isnan(heading)) {
    if (!std::isnan(previousHeading_)) {
      double step = heading - previousHeading_;
      if (step > 180) headingTurns_ -= 360;
      if (step < -180) headingTurns_ += 360;
    }
    previousHeading_ = heading;
  }
  double unwrapped = heading + headingTurns_;
  heading_.add(t, &unwrapped);

  double lat = f[coo::lat].finite(), lon = f[coo::lon].finite();
  if (std::isnan(lat) || std::isnan(lon) || std::isnan(t)) return;
  if (!haveOrigin_) {
    haveOrigin_ = true;
    lat0_ = lat;
    lon0_ = lon;
    eastPerDegree_ = kKmPerDegree * std::cos(lat * std::numbers::pi / 180.0);
  }
  double dLon = lon - lon0_;
  if (dLon > 180) dLon -= 360;
  if (dLon < -180) dLon += 360;
  lastTrack_[0] = t;
  lastTrack_[1] = dLon * eastPerDegree_;
  lastTrack_[2] = (lat - lat0_) * kKmPerDegree;
  if (trackSeen_++ % trackStride_ != 0) return;
  if (trackTime_.size() == maxTrackPoints_) {
    // Keep every other point and take half as many from now on.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < trackTime_.size(); i += 2, ++kept) {
      trackTime_[kept] = trackTime_[i];
      trackEast_[kept] = trackEast_[i];
      trackNorth_[kept] = trackNorth_[i];
    }
    trackTime_.resize(kept);
    trackEast_.resize(kept);
    trackNorth_.resize(kept);
    trackStride_ *= 2;
    if ((trackSeen_ - 1) % trackStride_ != 0) return;
  }
  trackTime_.push_back(lastTrack_[0]);
  trackEast_.push_back(lastTrack_[1]);
  trackNorth_.push_back(lastTrack_[2]);
}

void PlotCollector::addVelocities(const runfiles::RunLine& line) {
  const auto& f = line.fields;
  double t = f[vel::time].finite();
  if (velGaps_.step(t) != GapFinder::Step::Usual) {
    velocity_.breakBefore();
    acceleration_.breakBefore();
  }
  double v[3] = {f[vel::vel1].finite(), f[vel::vel2].finite(), f[vel::vel3].finite()};
  velocity_.add(t, v);
  double a[3] = {f[vel::acc1].finite(), f[vel::acc2].finite(), f[vel::acc3].finite()};
  acceleration_.add(t, a);
}

void PlotCollector::addVerticalTest(const runfiles::RunLine& line) {
  const auto& f = line.fields;
  double t = f[test::time].finite();
  if (testGaps_.step(t) != GapFinder::Step::Usual) vertical_.breakBefore();
  double v[3] = {f[test::vel3].finite(), f[test::acc3MinusG].finite(), f[test::vel3Rate].finite()};
  vertical_.add(t, v);
}

TrackPanel PlotCollector::track() const {
  TrackPanel panel;
  panel.time = trackTime_;
  panel.east = trackEast_;
  panel.north = trackNorth_;
  if (!trackTime_.empty() && trackTime_.back() != lastTrack_[0]) {
    panel.time.push_back(lastTrack_[0]);
    panel.east.push_back(lastTrack_[1]);
    panel.north.push_back(lastTrack_[2]);
  }
  panel.note = "East and north in km from the first point (" + std::to_string(lat0_) + " deg, " +
               std::to_string(lon0_) + " deg), on a flat projection; start green, end red, the " +
               "cursor of the time panels orange. " + std::to_string(panel.time.size()) + " of " +
               std::to_string(trackSeen_) + " points drawn.";
  if (trackSeen_ == 0) panel.note = "No coordinates line with a position.";
  return panel;
}

void PlotCollector::addPanelsTo(ReportPage& page, bool velocities, bool verticalTest) const {
  SeriesPanel height = seriesPanel("height", "Height and integrated height", "m", height_.result(),
                                   {"height", "integrated height", "height - integrated"}, {"m", "m", "m"});
  height.series[2].rightAxis = true;
  height.rightLabel = "difference (m)";
  page.addPanel(std::move(height));
  page.addPanel(seriesPanel("attitude", "Pitch and roll", "deg", attitude_.result(), {"pitch", "roll"},
                            {"deg", "deg"}));
  SeriesPanel heading =
      seriesPanel("heading", "Heading (unwrapped)", "deg", heading_.result(), {"heading"}, {"deg"});
  heading.note = "Steps of more than 180 degrees between lines are taken as turns through north.";
  page.addPanel(std::move(heading));
  if (velocities) {
    page.addPanel(seriesPanel("velocity", "Velocities", "m/s", velocity_.result(),
                              {"vel1", "vel2", "vel3 (up)"}, {"m/s", "m/s", "m/s"}));
    page.addPanel(seriesPanel("acceleration", "Accelerations", "m/s^2", acceleration_.result(),
                              {"acc1", "acc2", "acc3 (up, with gravity)"}, {"m/s^2", "m/s^2", "m/s^2"}));
  }
  if (verticalTest) {
    page.addPanel(seriesPanel("vertical", "Vertical test channel (test.vel)", "", vertical_.result(),
                              {"vel3", "acc3 - 9.82", "vel3 rate"}, {"m/s", "m/s^2", "m/s^2"}));
  }
}

}  // namespace vantrix::report
