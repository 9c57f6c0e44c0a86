// The three text files of a run, as their lines are described in lines/FileLines.h (the column
// names are those of vantrix-report's CSV header): every line starts with one blank, lines end
// with CR LF.
#pragma once

#include <span>
#include <string_view>

#include "lines/FileLines.h"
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

// Field numbers (0-based) within each file's fields, found by the column's name.
namespace coo {
constexpr std::size_t at(std::string_view name) { return lines::columnIndex(lines::kCoordinatesLine, name); }
inline constexpr std::size_t time = at("time_h"), lat = at("lat_deg"), lon = at("lon_deg"),
                             height = at("height_m"), pitch = at("pitch_deg"), roll = at("roll_deg"),
                             heading = at("heading_deg"), intHeight = at("int_height_m"),
                             count = lines::kCoordinatesLine.columns.size();
}  // namespace coo
namespace vel {
constexpr std::size_t at(std::string_view name) { return lines::columnIndex(lines::kVelocityLine, name); }
inline constexpr std::size_t time = at("vel_time_h"), vel1 = at("vel1_m_s"), vel2 = at("vel2_m_s"),
                             vel3 = at("vel3_m_s"), acc1 = at("acc1_m_s2"), acc2 = at("acc2_m_s2"),
                             acc3 = at("acc3_m_s2"), ang9MinusHeading = at("ang9_minus_heading_deg"),
                             count = lines::kVelocityLine.columns.size();
}  // namespace vel
namespace test {
constexpr std::size_t at(std::string_view name) { return lines::columnIndex(lines::kVerticalTestLine, name); }
inline constexpr std::size_t time = at("test_time_h"), height = at("test_height_m"),
                             intHeight = at("test_int_height_m"), vel3 = at("test_vel3_m_s"),
                             acc3MinusG = at("acc3_minus_g_m_s2"), vel3Rate = at("vel3_rate_m_s2"),
                             count = lines::kVerticalTestLine.columns.size();
}  // namespace test

}  // namespace vantrix::runfiles
