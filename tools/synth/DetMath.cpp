#include "synth/DetMath.h"

#include <cmath>

namespace vantrix::synth::dm {
namespace {

// pi/2 split in two: the high part has 33 significant bits, so k * kPio2Hi is exact for the
// quadrant numbers k that occur here.
constexpr double kPio2Hi = 1.5707963267341256;
constexpr double kPio2Lo = 6.077100506506192e-11;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kPio2 = 1.5707963267948966;

// Taylor series on |r| <= pi/4; the first omitted term is below 1e-19.
double sinKernel(double r) {
  const double r2 = r * r;
  double p = 1.0 / 355687428096000.0;  // 1/17!
  p = p * r2 - 1.0 / 1307674368000.0;  // 1/15!
  p = p * r2 + 1.0 / 6227020800.0;     // 1/13!
  p = p * r2 - 1.0 / 39916800.0;       // 1/11!
  p = p * r2 + 1.0 / 362880.0;         // 1/9!
  p = p * r2 - 1.0 / 5040.0;
  p = p * r2 + 1.0 / 120.0;
  p = p * r2 - 1.0 / 6.0;
  return r + r * r2 * p;
}

double cosKernel(double r) {
  const double r2 = r * r;
  double p = 1.0 / 6402373705728000.0;  // 1/18!
  p = p * r2 - 1.0 / 20922789888000.0;  // 1/16!
  p = p * r2 + 1.0 / 87178291200.0;     // 1/14!
  p = p * r2 - 1.0 / 479001600.0;       // 1/12!
  p = p * r2 + 1.0 / 3628800.0;         // 1/10!
  p = p * r2 - 1.0 / 40320.0;
  p = p * r2 + 1.0 / 720.0;
  p = p * r2 - 1.0 / 24.0;
  p = p * r2 + 0.5;
  return 1.0 - r2 * p;
}

// Reduces x to r in [-pi/4, pi/4] and the quadrant number modulo 4.
void reduce(double x, double& r, int& quadrant) {
  const double k = std::floor(x * kTwoOverPi + 0.5);
  r = (x - k * kPio2Hi) - k * kPio2Lo;
  // k is small for every argument the flight model produces; fmod keeps it in range anyway.
  const double q = std::fmod(k, 4.0);
  quadrant = static_cast<int>(q < 0 ? q + 4.0 : q);
}

// atan on |x| <= 1: two argument halvings, atan(x) = 2 atan(x / (1 + sqrt(1 + x^2))), bring the
// argument below tan(pi/16), where the series converges fast.
double atanKernel(double x) {
  double y = x;
  for (int i = 0; i < 2; ++i) y = y / (1.0 + std::sqrt(1.0 + y * y));
  static constexpr double kInverseOdd[] = {1.0 / 3,  1.0 / 5,  1.0 / 7,  1.0 / 9,  1.0 / 11, 1.0 / 13,
                                           1.0 / 15, 1.0 / 17, 1.0 / 19, 1.0 / 21, 1.0 / 23};
  const double y2 = y * y;
  double p = kInverseOdd[10];
  for (int k = 9; k >= 0; --k) p = kInverseOdd[k] - y2 * p;
  return 4.0 * (y - y * y2 * p);
}

}  // namespace

void sincos(double x, double& s, double& c) {
  if (!std::isfinite(x)) {
    s = c = x - x;  // not a number
    return;
  }
  double r = 0;
  int quadrant = 0;
  reduce(x, r, quadrant);
  const double sr = sinKernel(r);
  const double cr = cosKernel(r);
  switch (quadrant) {
    case 0:
      s = sr;
      c = cr;
      break;
    case 1:
      s = cr;
      c = -sr;
      break;
    case 2:
      s = -sr;
      c = -cr;
      break;
    default:
      s = -cr;
      c = sr;
      break;
  }
}

double sin(double x) {
  double s = 0, c = 0;
  sincos(x, s, c);
  return s;
}

double cos(double x) {
  double s = 0, c = 0;
  sincos(x, s, c);
  return c;
}

double atan(double x) {
  if (std::isnan(x)) return x;
  const double a = std::fabs(x);
  const double r = a <= 1.0 ? atanKernel(a) : kPio2 - atanKernel(1.0 / a);
  return x < 0 ? -r : r;
}

double atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  if (x == 0.0) {
    if (y == 0.0) return 0.0;
    return y > 0 ? kPio2 : -kPio2;
  }
  const double base = atan(y / x);
  if (x > 0) return base;
  return y >= 0 ? base + kPi : base - kPi;
}

double wrapDegrees(double deg) {
  double w = std::fmod(deg, 360.0);
  if (w > 180.0) w -= 360.0;
  if (w <= -180.0) w += 360.0;
  return w;
}

}  // namespace vantrix::synth::dm
