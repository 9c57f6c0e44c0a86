/*
 * Builds a curve from holds and smoothstep moves and evaluates its value, rate and integral at a
 * given time. The three vectors grow together, one entry per knot, and the areas accumulate as
 * knots are added. A lookup therefore needs one binary search and one closed formula.
 */
#include "synth/Channel.h"

#include <algorithm>
#include <stdexcept>

namespace vantrix::synth {

Channel::Channel(double initial) : times_{0.0}, values_{initial}, areas_{0.0} {}

void Channel::rampTo(double start, double length, double target) {
  if (!(length > 0) || start < times_.back()) throw std::logic_error("flight plan ramps overlap");
  if (start > times_.back()) {
    // The area goes in first, because it still needs the old end time. Equal values at both ends
    // make the gap a flat segment.
    areas_.push_back(areas_.back() + (start - times_.back()) * values_.back());
    times_.push_back(start);
    values_.push_back(values_.back());
  }
  // Over one move the smoothstep averages to the mean of its end values.
  areas_.push_back(areas_.back() + length * (values_.back() + target) * 0.5);
  times_.push_back(start + length);
  values_.push_back(target);
}

Channel::Sample Channel::at(double t) const {
  Sample s;
  if (t <= times_.front()) {
    s.value = values_.front();
    s.integral = (t - times_.front()) * values_.front();
    return s;
  }
  if (t >= times_.back()) {
    s.value = values_.back();
    s.integral = areas_.back() + (t - times_.back()) * values_.back();
    return s;
  }
  const auto i =
      static_cast<std::size_t>(std::upper_bound(times_.begin(), times_.end(), t) - times_.begin() - 1);
  const double t0 = times_[i];
  const double length = times_[i + 1] - t0;
  const double v0 = values_[i];
  const double dv = values_[i + 1] - v0;
  const double u = (t - t0) / length;
  const double u2 = u * u;
  s.value = v0 + dv * (u2 * (3.0 - 2.0 * u));
  s.rate = dv * (6.0 * u * (1.0 - u)) / length;
  // The integral of 3u^2 - 2u^3 is u^3 - u^4/2. At u = 1 this gives length * (v0 + dv/2), the area
  // rampTo() added for the move.
  s.integral = areas_[i] + length * (v0 * u + dv * (u2 * u - 0.5 * u2 * u2));
  return s;
}

}  // namespace vantrix::synth
