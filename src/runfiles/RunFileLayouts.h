// The three text files of a run, column by column: names (as in vantrix-report's CSV header),
// units and field widths. Every line starts with one blank; lines end with CR LF.
//
//   vantrix.coo (82 characters)        vantrix.vel (83 characters)     test.vel (66 characters)
//    2-11  F10.7 time_h                 2-11  F10.7 vel_time_h          2-11  F10.7 test_time_h
//   12-23  F12.7 lat_deg               12-24  F13.5 vel1_m_s           12-24  F13.5 test_height_m
//   24-36  F13.7 lon_deg               25-37  F13.5 vel2_m_s           25-37  F13.5 test_int_height_m
//   37-45  F9.1  height_m              38-48  F11.5 vel3_m_s           38-48  F11.5 test_vel3_m_s
//   46-53  F8.3  pitch_deg             49-57  F9.4  acc1_m_s2          49-57  F9.4  acc3_minus_g_m_s2
//   54-61  F8.3  roll_deg              58-66  F9.4  acc2_m_s2          58-66  F9.4  vel3_rate_m_s2
//   62-70  F9.3  heading_deg           67-75  F9.4  acc3_m_s2
//   71     blank                       76-83  F8.2  ang9_minus_heading_deg
//   72-82  F11.2 int_height_m
//
// The time of the velocity and test lines is the mean time of the samples averaged into them
// (the sample's own time when the run does not average), so it may lie before the time of the
// coordinates line of the same output step.
#pragma once

#include <span>
#include <string_view>

#include "runfiles/FixedLayout.h"

namespace vantrix::runfiles {

enum class RunFile { Coordinates, Velocities, VerticalTest };

struct RunFileLayout {
  RunFile file;
  std::string_view fileName;  // "vantrix.coo"
  FixedLayout layout;
};

const RunFileLayout& coordinatesFile();
const RunFileLayout& velocitiesFile();
const RunFileLayout& verticalTestFile();
const RunFileLayout& runFileLayout(RunFile file);

// Field numbers (0-based) within each file's fields.
namespace coo {
enum : std::size_t { time, lat, lon, height, pitch, roll, heading, intHeight, count };
}
namespace vel {
enum : std::size_t { time, vel1, vel2, vel3, acc1, acc2, acc3, ang9MinusHeading, count };
}
namespace test {
enum : std::size_t { time, height, intHeight, vel3, acc3MinusG, vel3Rate, count };
}

}  // namespace vantrix::runfiles
