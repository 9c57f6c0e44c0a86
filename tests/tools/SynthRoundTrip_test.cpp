// Recordings of vantrix-synth read back: the navigation messages, placed on GPS time by the time
// marks, must show the simulated flight within the resolution of their scales.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "synth/DetMath.h"
#include "synth/Generator.h"
#include "tools/SynthRecording.h"

namespace vantrix::synth {
namespace {

using testing::kAccStep;
using testing::kAngleStep;
using testing::kHeightStep;
using testing::kLonStep;
using testing::kSinLatStep;
using testing::kTagStep;
using testing::kVelStep;

// Generates simulated flights, walks the bytes back into records and compares what they decode to
// with the generator's own trajectory and clock settings. Navigation messages get their GPS time
// from the latest time mark, and that time picks the point of the trajectory to compare with. The
// other tests look at the time marks, the record headers and the unit's status sequence on shorter
// flights. All of them start from these options, and the header test then adds its clock offset
// and jitter.
Options flightOptions(double duration, std::uint64_t seed) {
  Options o;
  o.output = "-";
  o.duration = duration;
  o.seed = seed;
  return o;
}

// One compared quantity: how to read it from a decoded message and from the trajectory, and how
// far rounding to its scale may move it. Latitude is not in the table because its tolerance
// changes with the latitude itself.
struct Field {
  const char* name;
  std::function<double(const testing::Nav&)> decoded;
  std::function<double(const NavTruth&)> truth;
  double halfStep;  // degrees for latitude is computed per sample instead
  bool angle;
};

// Angles are compared around the circle: -179.99 against 180 differs by 0.01 degrees, not by
// 359.99.
double difference(double a, double b, bool angle) { return angle ? dm::wrapDegrees(a - b) : a - b; }

// The parameter is the generator's seed.
class synthRoundTrip : public ::testing::TestWithParam<std::uint64_t> {};

// Each decoded field must lie within half a step of the truth somewhere in the time window that
// the quantised time tags leave open.
TEST_P(synthRoundTrip, NavigationMessagesDecodeToTheSimulatedFlight) {
  const Generator gen(flightOptions(200.0, GetParam()));
  const auto bytes = gen.runToMemory();
  const testing::Walk w = testing::walk(bytes);
  // Messages before the first time mark, or too long after the latest one, are left out. The
  // placed entries point into the walk's records, so the walk must outlive them.
  const auto placed = testing::placeNavigation(w);

  const std::vector<Field> fields = {
      {"lon", [](const auto& n) { return n.lon; }, [](const auto& t) { return t.longitudeDeg; }, kLonStep / 2,
       true},
      {"height", [](const auto& n) { return n.height; }, [](const auto& t) { return t.height; },
       kHeightStep / 2, false},
      {"roll", [](const auto& n) { return n.roll; }, [](const auto& t) { return t.rollDeg; }, kAngleStep / 2,
       true},
      {"pitch", [](const auto& n) { return n.pitch; }, [](const auto& t) { return t.pitchDeg; },
       kAngleStep / 2, true},
      {"heading", [](const auto& n) { return n.heading; }, [](const auto& t) { return t.headingDeg; },
       kAngleStep / 2, true},
      {"track", [](const auto& n) { return n.track; }, [](const auto& t) { return t.trackDeg; },
       kAngleStep / 2, true},
      {"velNorth", [](const auto& n) { return n.velNorth; }, [](const auto& t) { return t.velNorth; },
       kVelStep / 2, false},
      {"velEast", [](const auto& n) { return n.velEast; }, [](const auto& t) { return t.velEast; },
       kVelStep / 2, false},
      {"velUp", [](const auto& n) { return n.velUp; }, [](const auto& t) { return t.velUp; }, kVelStep / 2,
       false},
      {"accNorth", [](const auto& n) { return n.accNorth; }, [](const auto& t) { return t.accNorth; },
       kAccStep / 2, false},
      {"accEast", [](const auto& n) { return n.accEast; }, [](const auto& t) { return t.accEast; },
       kAccStep / 2, false},
      {"accUp", [](const auto& n) { return n.accUp; }, [](const auto& t) { return t.accUp; }, kAccStep / 2,
       false},
  };

  // The tags of the message and of its time mark are both rounded to steps of about 64 us, so the
  // computed time can be off by a little more than 100 us either way.
  const double window = 2 * kTagStep;
  double highest = -1e9;
  bool seen17 = false;
  bool seen29 = false;
  for (const auto& p : placed) {
    const double t = p.gpsSeconds - gen.startGpsSeconds();
    const NavTruth mid = gen.trajectory().at(t);
    const NavTruth early = gen.trajectory().at(t - window);
    const NavTruth late = gen.trajectory().at(t + window);
    for (const Field& f : fields) {
      // Taken relative to the middle sample, so an angle crossing its wrap inside the window still
      // gives small differences.
      const double dEarly = difference(f.truth(early), f.truth(mid), f.angle);
      const double dLate = difference(f.truth(late), f.truth(mid), f.angle);
      const double d = difference(f.decoded(p.nav), f.truth(mid), f.angle);
      // The small excess leaves room for floating-point error when a value lies right at half a
      // step.
      const double tol = f.halfStep * 1.0001;
      // The allowed range spans the truth at the three times, widened by the rounding. In a turn
      // of 3 degrees per second the track moves 0.00038 degrees within the window and half a step
      // is 0.00275, so differences up to about 0.0031 pass.
      ASSERT_GE(d, std::min({0.0, dEarly, dLate}) - tol) << f.name << " at t=" << t;
      ASSERT_LE(d, std::max({0.0, dEarly, dLate}) + tol) << f.name << " at t=" << t;
    }
    // Latitude comes through its sine: half a step of the sine in degrees of latitude.
    const double latTol =
        kSinLatStep / 2 / std::cos(mid.latitudeDeg / testing::kDegPerRad) * testing::kDegPerRad * 1.0001;
    // The arcsine's slope is 1 / cos(latitude), so the same step of the sine covers twice as many
    // degrees at 60 degrees as at the equator.
    ASSERT_GE(p.nav.lat, std::min({mid.latitudeDeg, early.latitudeDeg, late.latitudeDeg}) - latTol)
        << "lat at t=" << t;
    ASSERT_LE(p.nav.lat, std::max({mid.latitudeDeg, early.latitudeDeg, late.latitudeDeg}) + latTol)
        << "lat at t=" << t;
    highest = std::max(highest, p.nav.height);
    seen17 = seen17 || p.record->subaddress == 17;
    seen29 = seen29 || p.record->subaddress == 29;
  }
  // The comparison covered the flight, not just the stand.
  EXPECT_GT(highest, gen.trajectory().at(0).height + 100);
  // Both navigation subaddresses must have been compared; a missing one would not fail inside the
  // loop.
  EXPECT_TRUE(seen17 && seen29);
}

INSTANTIATE_TEST_SUITE_P(Seeds, synthRoundTrip, ::testing::Values(1u, 77u));

TEST(synthTimeMarks, CarryWholeGpsSecondsAndTheUnitsCounter) {
  const Generator gen(flightOptions(60.0, 3));
  const testing::Walk w = testing::walk(gen.runToMemory());
  std::vector<testing::TimeMark> marks;
  for (const auto& r : w.records) {
    if (r.subaddress == 8) marks.push_back(testing::decodeTimeMark(r));
  }
  // A mark each second gives about 60 in this run. The bound leaves room for the start but rules
  // out long gaps.
  ASSERT_GE(marks.size(), 50u);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    EXPECT_NEAR(marks[i].gpsTimeOfDay, std::round(marks[i].gpsTimeOfDay), testing::kGpsStep);
    if (i == 0) continue;
    // Both times are rounded, hence two steps. The plain difference requires a run that does not
    // cross midnight.
    EXPECT_NEAR(marks[i].gpsTimeOfDay - marks[i - 1].gpsTimeOfDay, 1.0, 2 * testing::kGpsStep);
    // One second of a counter that wraps every 65536 steps of 64 us.
    const int steps = (marks[i].tag - marks[i - 1].tag + 65536) % 65536;
    // One second is 15625 steps, which the scale turns into 1.00003 s, within the one step
    // allowed.
    EXPECT_NEAR(steps * kTagStep, 1.0, kTagStep);
  }
}

TEST(synthRecordHeaders, CarryThePcClockAndARunningRecordNumber) {
  Options o = flightOptions(60.0, 5);
  o.pcOffset = 2.25;
  o.pcJitterMs = 4;
  const Generator gen(o);
  const testing::Walk w = testing::walk(gen.runToMemory());
  ASSERT_EQ(w.skippedWords, 0u);
  double prevPc = -1;
  for (std::size_t i = 0; i < w.records.size(); ++i) {
    const auto& r = w.records[i];
    EXPECT_EQ(r.sequence, i + 1);
    // The command word holds the subaddress in bits 5 to 9 and the word count in the five bits
    // below.
    EXPECT_EQ((r.commandWord >> 5) & 31, r.subaddress);
    // Five bits cannot hold 32, so a full message carries 0 there; masking the stored count makes
    // the two agree.
    EXPECT_EQ(r.commandWord & 31, r.wordCount & 31);
    EXPECT_EQ(r.year * 10000 + r.month * 100 + r.day, 20240514);
    // Jitter must never make the PC clock step back from one record to the next.
    EXPECT_GE(r.pcSecondsOfDay(), prevPc);
    prevPc = r.pcSecondsOfDay();
  }
  // The PC stamp follows the GPS time of the message by the clock offset, the bus latency of a
  // few milliseconds and the jitter.
  for (const auto& p : testing::placeNavigation(w)) {
    const double lag = p.record->pcSecondsOfDay() - p.gpsSeconds;
    // The 1.5 ms of slack on both sides covers the stamp's whole milliseconds and the rounded time
    // tags. With an offset of 2.25 s the lag must lie between 2.2485 and 2.2585 s.
    EXPECT_GE(lag, o.pcOffset - 0.0015);
    EXPECT_LE(lag, o.pcOffset + 0.003 + 0.004 + 0.0015);
  }
}

TEST(synthUnitStatus, GoesFromStandbyThroughAlignmentToNavigationBeforeTaxi) {
  const Generator gen(flightOptions(180.0, 1));
  const testing::Walk w = testing::walk(gen.runToMemory());
  std::vector<int> sequence;
  bool moved = false;
  for (const auto& r : w.records) {
    if (r.subaddress != 17) continue;
    const testing::Nav n = testing::decodeNav(r);
    // Only changes are kept, so a return to an earlier status would show up as an additional
    // entry.
    if (sequence.empty() || sequence.back() != n.status) sequence.push_back(n.status);
    if (std::hypot(n.velNorth, n.velEast) > 0.1 && !moved) {
      moved = true;
      // Checked at the first message that shows horizontal movement; later ones are covered by the
      // sequence below.
      EXPECT_EQ(n.status, 0x0080) << "moving before navigation";
    }
    // The figure of merit is three 4-bit digits, each 0 to 9, and the top four bits stay clear.
    for (int shift : {0, 4, 8}) EXPECT_LE((n.fom >> shift) & 15, 9);
    EXPECT_EQ(n.fom >> 12, 0);
  }
  EXPECT_EQ(sequence, (std::vector<int>{0x4000, 0x2000, 0x0800, 0x0801, 0x0080}));
  // If nothing had moved, the status check inside the loop would never have run.
  EXPECT_TRUE(moved);
}

}  // namespace
}  // namespace vantrix::synth
