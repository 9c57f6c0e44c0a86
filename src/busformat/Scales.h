// Scale factors of the payload fields and the time units, as exact doubles. A ratio is the ratio
// evaluated in double precision; a few factors are single-precision values widened to double.
// The fields they scale are drawn in RecordLayout.h.
#pragma once

namespace vantrix::scale {

inline constexpr double kTimeTagStep = 2.097152 / 32767;                 // s per tag step
inline constexpr double kVelocityStep = 2496.921630859375 / 2147483647;  // m/s
inline constexpr double kAngleStep = 180.0 / 32767;                      // degrees
inline constexpr double kAccelerationStep = 312.1060598573089 / 32767;   // m/s^2
inline constexpr double kSineOfLatitudeStep = 2.0 / 2147483647;
inline constexpr double kLongitudeStep = 180.0 / 2147483647;   // degrees
inline constexpr double kHeightStep = 1.2192000150680542;      // m: single-precision 1.2192
inline constexpr double kGpsTimeStep = 131072.0 / 2147483647;  // s

inline constexpr double kRolloverPeriod = 4.194368;                     // s added per wrap of the tag
inline constexpr double kPeriodsPerSecond = 0.23841494117826573;        // 1/4.194368
inline constexpr double kHoursPerSecond = 0.0002777777777777778;        // 1/3600
inline constexpr double kMinutesPerSecond = 0.016666666666666666;       // 1/60
inline constexpr double kHoursPerMinute = 0.016666666666666666;         // 1/60
inline constexpr double kHoursPerMillisecond = 2.7777778655035945e-07;  // single-precision 1/3600000
inline constexpr double kDegreesPerRadian = 57.29577951309679;  // 180/3.141592653589, as the unit has it

// Multiplying into the larger unit: these are exact in any precision.
inline constexpr double kMinutesPerHour = 60.0;
inline constexpr double kSecondsPerMinute = 60.0;
inline constexpr double kSecondsPerHour = 3600.0;
inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr int kHoursPerDay = 24;

static_assert(kTimeTagStep == 6.400195318460647e-05);
static_assert(kVelocityStep == 1.16271974147395e-06);
static_assert(kAngleStep == 0.005493331705679495);
static_assert(kAccelerationStep == 0.009525011745271428);
static_assert(kSineOfLatitudeStep == 9.313225750491594e-10);
static_assert(kLongitudeStep == 8.381903175442434e-08);
static_assert(kGpsTimeStep == 6.103515627842171e-05);

}  // namespace vantrix::scale
