// Elementary functions built from +, -, *, / and sqrt only.
//
// The platform's libm may round sin, cos or atan differently from one library to the next; these
// versions use nothing but correctly rounded IEEE operations, so the same recording comes out
// byte for byte on every platform.
#pragma once

namespace vantrix::synth::dm {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kDegToRad = kPi / 180.0;
inline constexpr double kRadToDeg = 180.0 / kPi;

double sin(double x);
double cos(double x);
// Both at once, for the same argument.
void sincos(double x, double& s, double& c);
double atan(double x);
double atan2(double y, double x);

// Angle in degrees folded into (-180, 180].
double wrapDegrees(double deg);

}  // namespace vantrix::synth::dm
