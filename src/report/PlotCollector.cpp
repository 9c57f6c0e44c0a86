/*
 * Gathers what the page draws from the lines of the three run files: a decimated series for each
 * panel, a thinned ground track and, when asked, the detail chunks. A line goes through its file's
 * own add method, which looks for a gap first and then gives the decimators and the detail writer
 * the same break. keepDetail must come before the first line, and finishDetail after the last but
 * before detailIndex or addPanelsTo ask which chunks exist.
 */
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

// The first number of each decimator is its column count and has to match the array passed to its
// add(). A track limit below 2 is raised, because a limit of 1 would be overstepped after the
// first halving and the equality test for a full track would not hold again.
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
  bool gap = cooGaps_.step(t) != GapFinder::Step::Usual;
  if (gap) {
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
      // From 359 to 2 the step is -357, so a turn is added and 362 is drawn; going back to 359
      // takes it off again. A missing heading leaves previousHeading_ alone and is passed on as
      // NaN.
      double step = heading - previousHeading_;
      if (step > 180) headingTurns_ -= 360;
      if (step < -180) headingTurns_ += 360;
    }
    previousHeading_ = heading;
  }
  double unwrapped = heading + headingTurns_;
  heading_.add(t, &unwrapped);
  if (cooDetail_) {
    // The order must match the decimals listed in keepDetail, which the writer pairs with these by
    // position.
    double columns[5] = {h, integrated, attitude[0], attitude[1], unwrapped};
    cooDetail_->add(t, columns, gap);
  }

  double lat = f[coo::lat].finite(), lon = f[coo::lon].finite();
  // A line without a position or time is left out of the track alone; the panels have already been
  // fed.
  if (std::isnan(lat) || std::isnan(lon) || std::isnan(t)) return;
  if (!haveOrigin_) {
    haveOrigin_ = true;
    lat0_ = lat;
    lon0_ = lon;
    // The east scale is fixed at the first point's latitude: at 60 degrees a degree of longitude
    // is about 55.6 km, against 111.2 km for one of latitude.
    eastPerDegree_ = kKmPerDegree * std::cos(lat * std::numbers::pi / 180.0);
  }
  double dLon = lon - lon0_;
  // Takes the short way over the 180 degree meridian: from 179.5 to -179.5 the difference of -359
  // becomes 1 degree.
  if (dLon > 180) dLon -= 360;
  if (dLon < -180) dLon += 360;
  // Kept for points that the thinning drops too, so that track() can end at the last position.
  lastTrack_[0] = t;
  lastTrack_[1] = dLon * eastPerDegree_;
  lastTrack_[2] = (lat - lat0_) * kKmPerDegree;
  // trackSeen_ numbers the positions from 0, and the kept ones are multiples of trackStride_.
  // After this line the current number is trackSeen_ - 1.
  if (trackSeen_++ % trackStride_ != 0) return;
  if (trackTime_.size() == maxTrackPoints_) {
    // Keep every other point and take half as many from now on.
    std::size_t kept = 0;
    // With a limit of 4, points 0 to 3 fill the track when 4 arrives: 0 and 2 stay, the stride
    // becomes 2 and 4 is added. With a limit of 5, point 5 finds 0, 2 and 4 kept and is itself
    // dropped by the test below.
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
  bool gap = velGaps_.step(t) != GapFinder::Step::Usual;
  if (gap) {
    velocity_.breakBefore();
    acceleration_.breakBefore();
  }
  double v[3] = {f[vel::vel1].finite(), f[vel::vel2].finite(), f[vel::vel3].finite()};
  velocity_.add(t, v);
  double a[3] = {f[vel::acc1].finite(), f[vel::acc2].finite(), f[vel::acc3].finite()};
  acceleration_.add(t, a);
  if (velDetail_) {
    // Three velocities, then three accelerations, as in keepDetail; addPanelsTo refers to them as
    // columns 1 to 6.
    double columns[6] = {v[0], v[1], v[2], a[0], a[1], a[2]};
    velDetail_->add(t, columns, gap);
  }
}

void PlotCollector::addVerticalTest(const runfiles::RunLine& line) {
  const auto& f = line.fields;
  double t = f[test::time].finite();
  bool gap = testGaps_.step(t) != GapFinder::Step::Usual;
  if (gap) vertical_.breakBefore();
  double v[3] = {f[test::vel3].finite(), f[test::acc3MinusG].finite(), f[test::vel3Rate].finite()};
  vertical_.add(t, v);
  if (testDetail_) testDetail_->add(t, v, gap);
}

TrackPanel PlotCollector::track() const {
  TrackPanel panel;
  panel.time = trackTime_;
  panel.east = trackEast_;
  panel.north = trackNorth_;
  // The thinning may have dropped the last position; it is added here, so the panel can hold one
  // point more than maxTrackPoints_.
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

PlotCollector::~PlotCollector() = default;

void PlotCollector::keepDetail(DetailFolder& folder) {
  // Takes the decimals from the file's layout, so that a chunk's integers keep the printed digits.
  // Whole turns added to the heading do not change how many it needs.
  auto decimals = [](const runfiles::RunFileLayout& file, std::initializer_list<std::size_t> fields) {
    std::vector<int> out;
    for (std::size_t f : fields) out.push_back(file.layout.field(f).decimals);
    return out;
  };
  const auto& c = runfiles::coordinatesFile();
  // Height minus integrated height is made in the page from the two.
  cooDetail_ = std::make_unique<DetailWriter>(
      folder, "coo",
      decimals(c, {coo::time, coo::height, coo::intHeight, coo::pitch, coo::roll, coo::heading}));
  const auto& v = runfiles::velocitiesFile();
  velDetail_ = std::make_unique<DetailWriter>(
      folder, "vel",
      decimals(v, {vel::time, vel::vel1, vel::vel2, vel::vel3, vel::acc1, vel::acc2, vel::acc3}));
  const auto& t = runfiles::verticalTestFile();
  testDetail_ = std::make_unique<DetailWriter>(
      folder, "test", decimals(t, {test::time, test::vel3, test::acc3MinusG, test::vel3Rate}));
}

void PlotCollector::finishDetail() {
  // More than one row per bucket means the panel does not show each line, so detail is needed. One
  // decimator answers for its file, as those of a file take the same lines, breaks and bucket
  // limit.
  if (cooDetail_) cooDetail_->finish(height_.rowsPerBucket() > 1);
  if (velDetail_) velDetail_->finish(velocity_.rowsPerBucket() > 1);
  if (testDetail_) testDetail_->finish(vertical_.rowsPerBucket() > 1);
}

std::size_t PlotCollector::detailFiles() const {
  std::size_t n = 0;
  for (const auto* w : {cooDetail_.get(), velDetail_.get(), testDetail_.get()}) n += w ? w->files() : 0;
  return n;
}

std::uint64_t PlotCollector::detailBytes() const {
  std::uint64_t n = 0;
  for (const auto* w : {cooDetail_.get(), velDetail_.get(), testDetail_.get()}) n += w ? w->bytes() : 0;
  return n;
}

std::string PlotCollector::detailIndex() const {
  nlohmann::json files = nlohmann::json::object();
  for (const auto* writer : {cooDetail_.get(), velDetail_.get(), testDetail_.get()}) {
    if (!writer || writer->files() == 0) continue;
    files[writer == cooDetail_.get() ? "coo" : writer == velDetail_.get() ? "vel" : "test"] = writer->index();
  }
  // Without any chunk the result is the JSON text null, not an object with no files.
  if (files.empty()) return "null";
  return nlohmann::json{{"dir", "report-data"}, {"files", files}}.dump();
}

void PlotCollector::addPanelsTo(ReportPage& page, bool velocities, bool verticalTest) const {
  SeriesPanel height = seriesPanel("height", "Height and integrated height", "m", height_.result(),
                                   {"height", "integrated height", "height - integrated"}, {"m", "m", "m"});
  height.series[2].rightAxis = true;
  height.rightLabel = "difference (m)";
  // The columns of each file's detail chunks (time first), see keepDetail().
  auto detailed = [](SeriesPanel panel, const DetailWriter* writer, const char* file,
                     std::vector<std::vector<int>> columns) {
    if (writer && writer->files() > 0) {
      panel.detailFile = file;
      panel.detailColumns = std::move(columns);
    }
    return panel;
  };
  // Column 0 is the time, so data columns start at 1; the third series names two columns, whose
  // difference the page makes.
  page.addPanel(detailed(std::move(height), cooDetail_.get(), "coo", {{1}, {2}, {1, 2}}));
  page.addPanel(detailed(
      seriesPanel("attitude", "Pitch and roll", "deg", attitude_.result(), {"pitch", "roll"}, {"deg", "deg"}),
      cooDetail_.get(), "coo", {{3}, {4}}));
  SeriesPanel heading =
      seriesPanel("heading", "Heading (unwrapped)", "deg", heading_.result(), {"heading"}, {"deg"});
  heading.note = "Steps of more than 180 degrees between lines are taken as turns through north.";
  page.addPanel(detailed(std::move(heading), cooDetail_.get(), "coo", {{5}}));
  if (velocities) {
    page.addPanel(detailed(seriesPanel("velocity", "Velocities", "m/s", velocity_.result(),
                                       {"vel1", "vel2", "vel3 (up)"}, {"m/s", "m/s", "m/s"}),
                           velDetail_.get(), "vel", {{1}, {2}, {3}}));
    page.addPanel(
        detailed(seriesPanel("acceleration", "Accelerations", "m/s^2", acceleration_.result(),
                             {"acc1", "acc2", "acc3 (up, with gravity)"}, {"m/s^2", "m/s^2", "m/s^2"}),
                 velDetail_.get(), "vel", {{4}, {5}, {6}}));
  }
  if (verticalTest) {
    page.addPanel(detailed(seriesPanel("vertical", "Vertical test channel (test.vel)", "", vertical_.result(),
                                       {"vel3", "acc3 - 9.82", "vel3 rate"}, {"m/s", "m/s^2", "m/s^2"}),
                           testDetail_.get(), "test", {{1}, {2}, {3}}));
  }
}

}  // namespace vantrix::report
