#include "synth/Trajectory.h"

#include <algorithm>
#include <cmath>

#include "synth/DetMath.h"
#include "synth/Random.h"

namespace vantrix::synth {
namespace {

// WGS-84 ellipsoid and its normal gravity.
constexpr double kSemiMajor = 6378137.0;
constexpr double kFlattening = 1.0 / 298.257223563;
constexpr double kEccSq = kFlattening * (2.0 - kFlattening);
constexpr double kGravityEquator = 9.7803253359;
constexpr double kGravityK = 0.00193185265241;
constexpr double kGravityM = 0.00344978650684;

constexpr double kTaxiSpeed = 8.0;       // m/s
constexpr double kRotateSpeedTime = 24;  // s into the take-off roll
constexpr double kClimbSpeed = 100.0;
constexpr double kApproachSpeed = 70.0;
constexpr double kClimbRate = 8.0;   // m/s
constexpr double kRollInTime = 3.0;  // s to bank into or out of a turn
constexpr double kGroundTurnTime = 12.0;
constexpr double kFlareTime = 4.0;
constexpr double kRollout = 25.0;

double clampd(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

double normalGravity(double sinLat, double height) {
  const double s2 = sinLat * sinLat;
  const double g0 = kGravityEquator * (1.0 + kGravityK * s2) / std::sqrt(1.0 - kEccSq * s2);
  const double k1 = 2.0 / kSemiMajor * (1.0 + kFlattening + kGravityM - 2.0 * kFlattening * s2);
  const double k2 = 3.0 / (kSemiMajor * kSemiMajor);
  return g0 * (1.0 - k1 * height + k2 * height * height);
}

}  // namespace

Trajectory::Trajectory(const FlightParams& params)
    : speed_(0.0), turnRate_(0.0), climbRate_(0.0), noseAngle_(0.5), airborne_(0.0) {
  Random rng = Random::stream(params.seed, 1);
  const double plan = std::max(params.duration, kShortestPlan);
  originHeight_ = params.origin.height;
  initialHeadingDeg_ = params.runwayHeadingDeg - 90.0;

  const double windSpeed = 4.0 + 10.0 * rng.uniform();
  const double windFrom = 360.0 * rng.uniform() * dm::kDegToRad;
  double ws = 0, wc = 0;
  dm::sincos(windFrom, ws, wc);
  windNorth_ = -windSpeed * wc;
  windEast_ = -windSpeed * ws;

  // On the stand: standby, coarse and fine alignment, navigation ready, navigation.
  const double align = clampd(0.08 * plan, 14.0, 480.0);
  phases_.coarseAlignment = 0.15 * align;
  phases_.fineAlignment = 0.45 * align;
  phases_.navigationReady = 0.9 * align;
  phases_.navigation = align;

  // Taxi out: roll forward, turn right onto the runway, stop and line up.
  double t = align + clampd(0.02 * plan, 3.0, 120.0);
  phases_.taxiOut = t;
  const double taxiOut = clampd(0.05 * plan, 24.0, 600.0);
  speed_.rampTo(t, 5.0, kTaxiSpeed);
  const double lineUpTurn = t + taxiOut - 18.0;
  groundTurn(lineUpTurn, 90.0);
  speed_.rampTo(lineUpTurn + kGroundTurnTime, 4.0, 0.0);
  t += taxiOut;

  // Take-off roll, rotation, lift-off.
  phases_.takeoffRoll = t;
  speed_.rampTo(t, 30.0, 75.0);
  const double rotate = t + kRotateSpeedTime;
  noseAngle_.rampTo(rotate, 3.0, 7.0);
  const double liftOff = rotate + 1.5;
  phases_.liftOff = liftOff;

  // The end of the day, counted back from the end of the plan.
  const double parkedTime = clampd(0.01 * plan, 3.0, 60.0);
  const double taxiIn = clampd(0.03 * plan, 18.0, 300.0);
  const double touchdown = plan - parkedTime - taxiIn - kRollout;
  phases_.touchdown = touchdown;
  phases_.parked = plan - parkedTime;
  phases_.end = plan;
  const double air = touchdown - liftOff;

  // Climb, then level cruise; the height gained is climbRate * (climb - 6 s).
  const double climb = clampd(0.3 * air, 20.0, 1200.0);
  climbRate_.rampTo(liftOff, 6.0, kClimbRate);
  climbRate_.rampTo(liftOff + climb - 6.0, 6.0, 0.0);
  const double gain = kClimbRate * (climb - 6.0);
  noseAngle_.rampTo(liftOff + 2.0, 12.0, 4.0);
  airborne_.rampTo(liftOff, 5.0, 1.0);
  speed_.rampTo(speed_.endTime(), 15.0, kClimbSpeed);
  const double cruiseSpeed = kClimbSpeed + 130.0 * clampd((air - 60.0) / 3600.0, 0.0, 1.0);
  speed_.rampTo(std::max(speed_.endTime(), liftOff + climb), clampd(0.05 * air, 10.0, 300.0), cruiseSpeed);

  // Descent: down at a rate chosen so that the final approach at 3 m/s and the flare end
  // exactly at the height of the origin.
  const double descent = clampd(0.3 * air, 30.0, 1800.0);
  const double finalApproach = clampd(0.15 * descent, 4.0, 60.0);
  const double descentStart = touchdown - descent;
  const double approachStart = touchdown - kFlareTime - finalApproach;
  const double hold = approachStart - 6.0 - (descentStart + 6.0);
  const double sinkRate = (15.0 + 3.0 * finalApproach - gain) / (hold + 6.0);
  climbRate_.rampTo(descentStart, 6.0, sinkRate);
  climbRate_.rampTo(approachStart - 6.0, 6.0, -3.0);
  climbRate_.rampTo(touchdown - kFlareTime, kFlareTime, 0.0);
  const double slowDown = std::max(speed_.endTime(), descentStart);
  speed_.rampTo(slowDown, std::max(5.0, approachStart - slowDown), kApproachSpeed);

  // Turns in the air: squares flown to the right, then to the left, so that long flights stay
  // near the origin. Short flights bank harder to fit their turns in.
  const double bank = (air < 600.0 ? 33.0 : 25.0) + 5.0 * rng.uniform();
  const double tanBank = dm::sin(bank * dm::kDegToRad) / dm::cos(bank * dm::kDegToRad);
  const double leg = clampd(air / 6.0, 5.0, 1800.0);
  const double firstSide = rng.uniform() < 0.5 ? 1.0 : -1.0;
  const double turnsEnd = approachStart - 12.0;
  double turnAt = liftOff + 8.0;
  for (int n = 0;; ++n) {
    // The speed a little into the turn: the aircraft may still be speeding up.
    const double v = std::max(speed_.value(turnAt + 10.0), 50.0);
    const double rateDeg = 9.81 * tanBank / v * dm::kRadToDeg;
    const double angle = std::min(90.0, (turnsEnd - turnAt - kRollInTime) * rateDeg);
    if (angle < 30.0) break;
    const double side = (n / 4) % 2 == 0 ? firstSide : -firstSide;
    airTurn(turnAt, side * angle, rateDeg);
    turnAt += angle / rateDeg + kRollInTime + leg;
  }

  // Flare, de-crab, touchdown, rollout, turn off the runway, taxi in and stop.
  noseAngle_.rampTo(touchdown - kFlareTime, kFlareTime, 6.5);
  noseAngle_.rampTo(touchdown + 1.0, 4.0, 0.5);
  airborne_.rampTo(touchdown - 6.0, 5.0, 0.0);
  speed_.rampTo(touchdown + 1.0, kRollout - 3.0, kTaxiSpeed);
  groundTurn(touchdown + kRollout, rng.uniform() < 0.5 ? 90.0 : -90.0);
  speed_.rampTo(phases_.parked - 4.0, 4.0, 0.0);

  integratePosition(params.origin);
}

void Trajectory::groundTurn(double start, double angleDeg) {
  const double rate = angleDeg / (kGroundTurnTime - kRollInTime);
  turnRate_.rampTo(start, kRollInTime, rate);
  turnRate_.rampTo(start + kGroundTurnTime - kRollInTime, kRollInTime, 0.0);
}

// A turn of `angleDeg` at `rateDeg` per second, entered and left within kRollInTime; the rate
// profile integrates to exactly the angle.
void Trajectory::airTurn(double start, double angleDeg, double rateDeg) {
  const double rate = angleDeg < 0 ? -rateDeg : rateDeg;
  turnRate_.rampTo(start, kRollInTime, rate);
  turnRate_.rampTo(start + std::fabs(angleDeg) / rateDeg, kRollInTime, 0.0);
}

void Trajectory::positionRates(double t, double lat, double& latRate, double& lonRate) const {
  const double v = speed_.value(t);
  const double psi = dm::wrapDegrees(initialHeadingDeg_ + turnRate_.at(t).integral) * dm::kDegToRad;
  const double h = originHeight_ + climbRate_.at(t).integral;
  double sp = 0, cp = 0, sl = 0, cl = 0;
  dm::sincos(psi, sp, cp);
  dm::sincos(lat, sl, cl);
  const double w = 1.0 - kEccSq * sl * sl;
  const double sw = std::sqrt(w);
  const double meridian = kSemiMajor * (1.0 - kEccSq) / (w * sw);
  const double normal = kSemiMajor / sw;
  latRate = v * cp / (meridian + h);
  lonRate = v * sp / ((normal + h) * cl);
}

// Fourth-order Runge-Kutta over a fixed grid; between grid points the position is the cubic
// Hermite interpolant of the grid values and rates.
void Trajectory::integratePosition(const Origin& origin) {
  const auto count = static_cast<std::size_t>(std::ceil(phases_.end / knotStep_)) + 2;
  knots_.resize(count);
  double lat = origin.latitudeDeg * dm::kDegToRad;
  double lon = origin.longitudeDeg * dm::kDegToRad;
  const double h = knotStep_;
  for (std::size_t k = 0; k < count; ++k) {
    const double t = static_cast<double>(k) * h;
    double a1 = 0, b1 = 0, a2 = 0, b2 = 0, a3 = 0, b3 = 0, a4 = 0, b4 = 0;
    positionRates(t, lat, a1, b1);
    knots_[k] = Knot{lat, lon, a1, b1};
    positionRates(t + 0.5 * h, lat + 0.5 * h * a1, a2, b2);
    positionRates(t + 0.5 * h, lat + 0.5 * h * a2, a3, b3);
    positionRates(t + h, lat + h * a3, a4, b4);
    lat += h / 6.0 * (a1 + 2.0 * a2 + 2.0 * a3 + a4);
    lon += h / 6.0 * (b1 + 2.0 * b2 + 2.0 * b3 + b4);
  }
}

NavTruth Trajectory::at(double t) const {
  NavTruth n;
  const Channel::Sample sp = speed_.at(t);
  const Channel::Sample turn = turnRate_.at(t);
  const Channel::Sample climb = climbRate_.at(t);
  const double nose = noseAngle_.value(t);
  const double w = airborne_.value(t);

  const double v = sp.value;
  const double trackDeg = dm::wrapDegrees(initialHeadingDeg_ + turn.integral);
  const double omega = turn.value * dm::kDegToRad;
  double st = 0, ct = 0;
  dm::sincos(trackDeg * dm::kDegToRad, st, ct);
  n.groundSpeed = v;
  n.trackDeg = trackDeg;
  n.velNorth = v * ct;
  n.velEast = v * st;
  n.velUp = climb.value;
  n.accNorth = sp.rate * ct - v * omega * st;
  n.accEast = sp.rate * st + v * omega * ct;
  n.height = originHeight_ + climb.integral;

  // Position between grid points.
  const double tc = std::clamp(t, 0.0, phases_.end);
  const auto k = std::min(static_cast<std::size_t>(tc / knotStep_), knots_.size() - 2);
  const double s = (tc - static_cast<double>(k) * knotStep_) / knotStep_;
  const Knot& a = knots_[k];
  const Knot& b = knots_[k + 1];
  const double s2 = s * s;
  const double s3 = s2 * s;
  const double h00 = 2.0 * s3 - 3.0 * s2 + 1.0;
  const double h10 = s3 - 2.0 * s2 + s;
  const double h01 = -2.0 * s3 + 3.0 * s2;
  const double h11 = s3 - s2;
  const double lat = h00 * a.lat + h10 * knotStep_ * a.latRate + h01 * b.lat + h11 * knotStep_ * b.latRate;
  const double lon = h00 * a.lon + h10 * knotStep_ * a.lonRate + h01 * b.lon + h11 * knotStep_ * b.lonRate;
  double sl = 0, cl = 0;
  dm::sincos(lat, sl, cl);
  n.latitudeDeg = lat * dm::kRadToDeg;
  n.longitudeDeg = dm::wrapDegrees(lon * dm::kRadToDeg);
  n.sinLatitude = sl;

  n.gravity = normalGravity(sl, n.height);
  n.accUp = climb.rate + n.gravity;

  // Coordinated turns in the air; none on the ground.
  // (Both angles are exactly 0 when their argument is: skipping the arctangent then saves time
  // on the ground and in level flight without changing a bit.)
  n.rollDeg = w > 0 && omega != 0 ? w * dm::atan(v * omega / n.gravity) * dm::kRadToDeg : 0.0;
  n.pitchDeg = (n.velUp != 0 ? dm::atan2(n.velUp, std::max(v, 1.0)) * dm::kRadToDeg : 0.0) + nose;
  if (w > 0) {
    // The nose points into the wind: heading is the direction of the air velocity.
    const double airNorth = n.velNorth - w * windNorth_;
    const double airEast = n.velEast - w * windEast_;
    const double airDeg = dm::atan2(airEast, airNorth) * dm::kRadToDeg;
    n.headingDeg = dm::wrapDegrees(trackDeg + dm::wrapDegrees(airDeg - trackDeg));
  } else {
    n.headingDeg = trackDeg;
  }
  return n;
}

UnitWords unitWords(const FlightPhases& phases, double t, double gpsLostFor) {
  if (t < phases.coarseAlignment) return {kStatusStandby, 0, 0x0999};
  if (t < phases.fineAlignment) return {kStatusAlignment, 1, 0x0661};
  if (t < phases.navigationReady) return {kStatusFineAlignment, 2, 0x0431};
  if (t < phases.navigation) {
    return {static_cast<std::uint16_t>(kStatusFineAlignment | kStatusReady), 2, 0x0221};
  }
  if (gpsLostFor < 0) return {kStatusNavigation, 3, 0x0111};
  // Inertial only: the position, velocity and time figures of merit degrade with the outage.
  const auto digit = [&](double base, double perSecond) {
    return static_cast<unsigned>(std::min(9.0, base + std::floor(gpsLostFor * perSecond)));
  };
  const unsigned fom = (digit(2, 1.0 / 30) << 8) | (digit(1, 1.0 / 60) << 4) | digit(1, 1.0 / 120);
  return {kStatusNavigation, 4, static_cast<std::uint16_t>(fom)};
}

}  // namespace vantrix::synth
