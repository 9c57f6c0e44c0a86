// The simulated flight: a navigation unit in an aircraft that aligns on its stand, taxis out,
// takes off, climbs, turns, cruises, descends, lands and taxis in.
//
// Speed along the track, turn rate, climb rate, the angle between flight path and nose, and an
// "airborne" weight are planned as smooth channels; heading and height are their exact integrals,
// latitude and longitude the integral of the ground velocity over the WGS-84 ellipsoid.
// Velocities are north, east and up; accelerations are the time derivatives of those velocities,
// the vertical one with local gravity added (what the unit reports: about +9.8 m/s^2 at rest).
#pragma once

#include <cstdint>
#include <vector>

#include "synth/Channel.h"

namespace vantrix::synth {

struct Origin {
  double latitudeDeg = 48.3538;
  double longitudeDeg = 11.7861;
  double height = 453.0;  // metres
};

struct FlightParams {
  double duration = 600.0;  // seconds; shorter flights are planned at kShortestPlan and cut
  Origin origin;
  double runwayHeadingDeg = 263.0;
  std::uint64_t seed = 1;
};

// Times (seconds from the start of the recording) at which the phases of the flight begin.
struct FlightPhases {
  double coarseAlignment = 0;  // standby before this
  double fineAlignment = 0;
  double navigationReady = 0;
  double navigation = 0;  // navigation mode proper
  double taxiOut = 0;
  double takeoffRoll = 0;
  double liftOff = 0;
  double touchdown = 0;
  double parked = 0;  // stopped after taxiing in
  double end = 0;     // end of the plan (at least the requested duration)
};

// The unit's state at one instant, in the units of the navigation message.
struct NavTruth {
  double latitudeDeg = 0;
  double longitudeDeg = 0;  // (-180, 180]
  double sinLatitude = 0;
  double height = 0;      // metres above the ellipsoid
  double rollDeg = 0;     // right wing down positive
  double pitchDeg = 0;    // nose up positive
  double headingDeg = 0;  // (-180, 180], 0 = north, 90 = east
  double trackDeg = 0;    // direction of the ground velocity, (-180, 180]
  double velNorth = 0;    // m/s
  double velEast = 0;
  double velUp = 0;
  double accNorth = 0;  // m/s^2
  double accEast = 0;
  double accUp = 0;    // including gravity
  double gravity = 0;  // local normal gravity, m/s^2
  double groundSpeed = 0;
};

class Trajectory {
 public:
  static constexpr double kShortestPlan = 170.0;

  explicit Trajectory(const FlightParams& params);

  NavTruth at(double t) const;
  const FlightPhases& phases() const { return phases_; }

 private:
  struct Knot {
    double lat, lon;          // radians
    double latRate, lonRate;  // radians per second
  };

  void groundTurn(double start, double angleDeg);
  void airTurn(double start, double angleDeg, double rateDeg);
  void integratePosition(const Origin& origin);
  void positionRates(double t, double lat, double& latRate, double& lonRate) const;

  FlightPhases phases_;
  Channel speed_;      // ground speed along the track, m/s
  Channel turnRate_;   // deg/s, positive to the right
  Channel climbRate_;  // m/s
  Channel noseAngle_;  // deg, pitch above the flight path
  Channel airborne_;   // 0 on the ground, 1 in the air: wind drift and bank
  double initialHeadingDeg_ = 0;
  double originHeight_ = 0;
  double windNorth_ = 0;
  double windEast_ = 0;
  double knotStep_ = 0.25;
  std::vector<Knot> knots_;
};

// Status, mode and figure-of-merit words of the navigation message.
struct UnitWords {
  std::uint16_t status = 0;
  std::uint16_t mode = 0;
  std::uint16_t fom = 0;
};

// Status bits of the unit.
inline constexpr std::uint16_t kStatusStandby = 0x4000;
inline constexpr std::uint16_t kStatusAlignment = 0x2000;
inline constexpr std::uint16_t kStatusFineAlignment = 0x0800;
inline constexpr std::uint16_t kStatusNavigation = 0x0080;
inline constexpr std::uint16_t kStatusReady = 0x0001;

// `gpsLostFor` is how long the GPS has been out at time t, or negative while it is available.
UnitWords unitWords(const FlightPhases& phases, double t, double gpsLostFor);

}  // namespace vantrix::synth
