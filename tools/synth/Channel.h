// A smoothly varying quantity of the flight plan (speed, turn rate, climb rate, ...).
//
// The quantity holds its value between knots and moves from one knot value to the next along the
// smoothstep 3s^2 - 2s^3, so it is continuous with a continuous rate. Its value, its rate and its
// integral since time 0 are all exact closed forms, which keeps, for example, the height exactly
// the integral of the climb rate.
#pragma once

#include <vector>

namespace vantrix::synth {

class Channel {
 public:
  explicit Channel(double initial = 0.0);

  // Holds the last value until `start`, then moves to `target` within `length` seconds.
  // `start` must not lie before the end of the previous move; `length` must be positive.
  void rampTo(double start, double length, double target);

  double endTime() const { return times_.back(); }
  double endValue() const { return values_.back(); }

  struct Sample {
    double value = 0;
    double rate = 0;      // per second
    double integral = 0;  // from time 0 to t
  };
  Sample at(double t) const;
  double value(double t) const { return at(t).value; }

 private:
  std::vector<double> times_;
  std::vector<double> values_;
  std::vector<double> areas_;  // integral from time 0 to each knot
};

}  // namespace vantrix::synth
