// The lines of the run's three text files, one line per output step (no heading). Every line
// starts with one blank and ends with CR LF.
#pragma once

#include <array>

#include "lines/LineDescription.h"

namespace vantrix::lines {

inline constexpr Column kCoordinatesColumns[] = {
    {"time_h", "h", "time", "sample time, hours of GPS time of day (plus 24 for each day since the first)"},
    {"lat_deg", "deg", "lat", "latitude"},
    {"lon_deg", "deg", "lon", "longitude"},
    {"height_m", "m", "height", "height"},
    {"pitch_deg", "deg", "pitch", "pitch"},
    {"roll_deg", "deg", "roll", "roll"},
    {"heading_deg", "deg", "heading", "heading"},
    {"int_height_m", "m", "integrated height", "height integrated from the vertical velocity"},
};
inline constexpr LineDescription kCoordinatesLine{
    "vantrix.coo", R"(" ", F10.7, F12.7, F13.7, F9.1, F8.3, F8.3, F9.3, 1X, F11.2)", kCoordinatesColumns};

// With an output interval the time, velocities and accelerations are the means of the samples
// since the last output step (the sample's own with interval 0), so the time may lie before the
// time of the coordinates line of the same output step.
inline constexpr Column kVelocityColumns[] = {
    {"vel_time_h", "h", "time", "sample time of the output step (mean of the averaged samples)"},
    {"vel1_m_s", "m/s", "vel1", "velocity component 1"},
    {"vel2_m_s", "m/s", "vel2", "velocity component 2"},
    {"vel3_m_s", "m/s", "vel3 (up)", "vertical velocity, up"},
    {"acc1_m_s2", "m/s^2", "acc1", "acceleration component 1"},
    {"acc2_m_s2", "m/s^2", "acc2", "acceleration component 2"},
    {"acc3_m_s2", "m/s^2", "acc3 (up, with gravity)", "vertical acceleration, up, gravity included"},
    {"ang9_minus_heading_deg", "deg", "ang9 - heading",
     "angle of payload word 9 minus the heading, not folded into a range"},
};
inline constexpr LineDescription kVelocityLine{"vantrix.vel", R"(" ", F10.7, 2F13.5, F11.5, 3F9.4, F8.2)",
                                               kVelocityColumns};

// The vertical test line is written through the velocity line's layout with six values: it ends
// after the sixth field.
inline constexpr Column kVerticalTestColumns[] = {
    {"test_time_h", "h", "time", "sample time of the output step (mean of the averaged samples)"},
    {"test_height_m", "m", "height", "height"},
    {"test_int_height_m", "m", "integrated height", "height integrated from the vertical velocity"},
    {"test_vel3_m_s", "m/s", "vel3", "vertical velocity, up, as in vantrix.vel"},
    {"acc3_minus_g_m_s2", "m/s^2", "acc3 - 9.82",
     "vertical acceleration as in vantrix.vel less 9.82 (single precision)"},
    {"vel3_rate_m_s2", "m/s^2", "vel3 rate",
     "change of vel3 since the last output step over the output interval"},
};
inline constexpr LineDescription kVerticalTestLine{"test.vel", kVelocityLine.notation, kVerticalTestColumns};

// The three files in the order a run connects them.
inline constexpr std::array<const LineDescription*, 3> kFileLines = {&kCoordinatesLine, &kVelocityLine,
                                                                     &kVerticalTestLine};

static_assert(wellDescribed<kCoordinatesLine>() && wellDescribed<kVelocityLine>() &&
              wellDescribed<kVerticalTestLine>());

}  // namespace vantrix::lines
