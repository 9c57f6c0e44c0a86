// The simulated flight of vantrix-synth: a plausible sequence of phases, and positions,
// velocities and accelerations that belong to one motion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "synth/DetMath.h"
#include "synth/Trajectory.h"

namespace vantrix::synth {
namespace {

// Metres. With the next constant it turns degrees into distance: one degree of latitude is about
// 111195 m.
constexpr double kEarthRadius = 6371000.0;
constexpr double kRadPerDeg = 3.141592653589793 / 180.0;

struct Plan {
  double duration;
  std::uint64_t seed;
};

class synthFlight : public ::testing::TestWithParam<Plan> {
 protected:
  // Sets only duration and seed; every other field keeps the default that FlightParams gives it.
  FlightParams params() const {
    FlightParams p;
    p.duration = GetParam().duration;
    p.seed = GetParam().seed;
    return p;
  }
  // About 3000 instants spread over the plan, avoiding the grid of the position integration.
  double stride() const { return std::max(GetParam().duration, 170.0) / 3000.0 + 0.0137; }
};

TEST_P(synthFlight, VelocitiesAndAccelerationsAreTheDerivativesOfTheMotion) {
  const Trajectory tr(params());
  const double end = tr.phases().end;
  // Half the width of the central differences, in seconds. The loop keeps this distance from both
  // ends so that t - e and t + e stay inside the flight.
  const double e = 0.001;
  for (double t = e; t < end - e; t += stride()) {
    const NavTruth a = tr.at(t - e);
    const NavTruth m = tr.at(t);
    const NavTruth b = tr.at(t + e);
    const double north = (b.latitudeDeg - a.latitudeDeg) * kRadPerDeg * kEarthRadius / (2 * e);
    // Wrapping keeps the step small across the 180 degree meridian: from 179.9999 to -179.9999 the
    // raw difference is -359.9998, wrapped 0.0002. The cosine accounts for the parallels shrinking
    // towards the poles.
    const double east = dm::wrapDegrees(b.longitudeDeg - a.longitudeDeg) * kRadPerDeg * kEarthRadius *
                        std::cos(m.latitudeDeg * kRadPerDeg) / (2 * e);
    // A sphere for the earth: good to well under a percent; the interpolation between the
    // points of the position integration adds a few mm/s where the speed starts to change.
    ASSERT_NEAR(north, m.velNorth, 0.01 * m.groundSpeed + 5e-3) << "t=" << t;
    ASSERT_NEAR(east, m.velEast, 0.01 * m.groundSpeed + 5e-3) << "t=" << t;
    ASSERT_NEAR((b.height - a.height) / (2 * e), m.velUp, 1e-4) << "t=" << t;
    ASSERT_NEAR((b.velNorth - a.velNorth) / (2 * e), m.accNorth, 2e-3) << "t=" << t;
    ASSERT_NEAR((b.velEast - a.velEast) / (2 * e), m.accEast, 2e-3) << "t=" << t;
    // accUp includes gravity, as an accelerometer would sense it, so gravity comes off before the
    // comparison with the change of velUp. At rest on the ground accUp equals gravity.
    ASSERT_NEAR((b.velUp - a.velUp) / (2 * e), m.accUp - m.gravity, 2e-3) << "t=" << t;
    ASSERT_GT(m.gravity, 9.76);
    ASSERT_LT(m.gravity, 9.84);
    ASSERT_NEAR(m.sinLatitude, std::sin(m.latitudeDeg * kRadPerDeg), 1e-15);
    // The track is the direction of the ground velocity.
    if (m.groundSpeed > 1) {
      // With east as the first argument the angle runs clockwise from north: pure east gives 90.
      // The difference is wrapped, so 359.9 and -0.1 count as the same track. Near standstill the
      // velocity has no useful direction, hence the speed guard.
      ASSERT_NEAR(dm::wrapDegrees(std::atan2(m.velEast, m.velNorth) / kRadPerDeg - m.trackDeg), 0.0, 1e-9);
    }
  }
}

TEST_P(synthFlight, PhasesFollowOneAnotherLikeARealFlight) {
  const Trajectory tr(params());
  const FlightPhases& ph = tr.phases();
  const double ground = tr.at(0).height;
  // These are assertions because the loop below sorts its samples by these times. Only navigation
  // and taxiOut may fall on the same instant.
  ASSERT_LT(ph.coarseAlignment, ph.fineAlignment);
  ASSERT_LT(ph.fineAlignment, ph.navigationReady);
  ASSERT_LT(ph.navigationReady, ph.navigation);
  ASSERT_LE(ph.navigation, ph.taxiOut);
  ASSERT_LT(ph.taxiOut, ph.takeoffRoll);
  ASSERT_LT(ph.takeoffRoll, ph.liftOff);
  ASSERT_LT(ph.liftOff, ph.touchdown);
  ASSERT_LT(ph.touchdown, ph.parked);
  // The flight may outlast the requested duration, so loops run to ph.end and not to the plan's
  // duration.
  ASSERT_GE(ph.end, GetParam().duration);

  double topSpeed = 0;
  double topHeight = ground;
  // Counts of samples taken while turning, not degrees or seconds.
  double turnedLeft = 0;
  double turnedRight = 0;
  for (double t = 0; t <= ph.end; t += stride()) {
    const NavTruth n = tr.at(t);
    // Samples exactly at lift-off or touchdown count as airborne, where the height check allows
    // for rounding.
    const bool onGround = t < ph.liftOff || t > ph.touchdown;
    if (t < ph.taxiOut || t > ph.parked) {
      EXPECT_EQ(n.groundSpeed, 0.0) << "t=" << t;
    }
    if (t < ph.takeoffRoll) {
      EXPECT_LE(n.groundSpeed, 10.0) << "taxi at t=" << t;
    }
    if (onGround) {
      EXPECT_NEAR(n.height, ground, 1e-6) << "t=" << t;
      EXPECT_EQ(n.rollDeg, 0.0) << "t=" << t;
      EXPECT_NEAR(n.accUp, n.gravity, 1e-12) << "t=" << t;
    } else {
      EXPECT_GE(n.height, ground - 1e-6) << "below the ground at t=" << t;
      EXPECT_LE(std::fabs(n.rollDeg), 45.0) << "t=" << t;
      EXPECT_LE(std::fabs(dm::wrapDegrees(n.headingDeg - n.trackDeg)), 15.0) << "crab at t=" << t;
      // Banked into the turn: right wing down while the track swings right.
      const double trackRate = dm::wrapDegrees(tr.at(t + 0.5).trackDeg - tr.at(t - 0.5).trackDeg);
      // The track change spans one second, so it reads as degrees per second. Slower turns are not
      // judged. Equal signs give a positive product: roll -20 at rate -1.5 gives 30.
      if (std::fabs(trackRate) > 0.5) {
        EXPECT_GT(n.rollDeg * trackRate, 0.0) << "t=" << t;
        (trackRate > 0 ? turnedRight : turnedLeft) += 1;
      }
      if (n.velUp > 2) {
        EXPECT_GT(n.pitchDeg, 0.0) << "climbing nose down at t=" << t;
      }
    }
    EXPECT_GE(n.pitchDeg, -5.0);
    EXPECT_LE(n.pitchDeg, 15.0);
    topSpeed = std::max(topSpeed, n.groundSpeed);
    topHeight = std::max(topHeight, n.height);
  }
  EXPECT_GT(topSpeed, 70.0);
  EXPECT_LT(topSpeed, 260.0);
  EXPECT_GT(topHeight, ground + 100);
  EXPECT_LT(topHeight, ground + 12000);
  // The sum is tested, so a flight that turns only one way also passes.
  EXPECT_GT(turnedLeft + turnedRight, 0.0) << "no turn in the air";
  // Long flights fly patterns around the origin instead of heading off to a pole.
  EXPECT_LT(std::fabs(tr.at(ph.end).latitudeDeg - tr.at(0).latitudeDeg), 10.0);
}

INSTANTIATE_TEST_SUITE_P(Plans, synthFlight,
                         ::testing::Values(Plan{60, 1}, Plan{180, 1}, Plan{180, 9}, Plan{1500, 4},
                                           Plan{7200, 2}, Plan{110000, 3}),
                         [](const auto& test) {
                           // The cast drops the decimals: a test name may hold only letters,
                           // digits and underscores, and "180.000000" has a dot. The seed keeps
                           // the two 180 s plans apart, as "180s_seed1" and "180s_seed9".
                           return std::to_string(static_cast<long>(test.param.duration)) + "s_seed" +
                                  std::to_string(test.param.seed);
                         });

TEST(synthDeterministicMath, AgreesWithTheLibraryFunctions) {
  for (double x = -40.0; x <= 40.0; x += 0.0173) {
    ASSERT_NEAR(dm::sin(x), std::sin(x), 4e-16) << x;
    ASSERT_NEAR(dm::cos(x), std::cos(x), 4e-16) << x;
    // Cubing stretches the range to about ±64000, which covers the flat ends of atan as well as
    // its steep middle.
    const double y = x * x * x;
    ASSERT_NEAR(dm::atan(y), std::atan(y), 4e-16) << y;
    ASSERT_NEAR(dm::atan2(x, y - 3), std::atan2(x, y - 3), 1e-15) << x;
  }
  // Arguments on the axes or a hair beside them. Just below the negative x axis the result must be
  // near -pi, while {0.0, -1.0} gives +pi; a lost sign would be off by 2 pi.
  for (const auto& [y, x] :
       {std::pair{0.0, 1.0}, {1.0, 0.0}, {0.0, -1.0}, {-1.0, 0.0}, {-1e-300, -1.0}, {1.0, -1e-300}}) {
    EXPECT_NEAR(dm::atan2(y, x), std::atan2(y, x), 1e-15) << y << "," << x;
  }
  // The range is open at -180 and closed at 180, so both spellings of the half turn give 180.
  EXPECT_EQ(dm::wrapDegrees(180.0), 180.0);
  EXPECT_EQ(dm::wrapDegrees(-180.0), 180.0);
  EXPECT_EQ(dm::wrapDegrees(-190.0), 170.0);
  EXPECT_EQ(dm::wrapDegrees(725.0), 5.0);
}

}  // namespace
}  // namespace vantrix::synth
