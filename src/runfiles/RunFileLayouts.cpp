/*
 * Holds the column tables of the three run files and hands out references to one constant entry
 * for each. A layout keeps only a span over its table and adds up line length and field count from
 * it, so the tables must live as long as the entries; both last for the whole program.
 */
#include "runfiles/RunFileLayouts.h"

namespace vantrix::runfiles {
namespace {

// Field order must match the numbers in namespace coo, which skip the blanks: int_height_m is the
// tenth item but field 8, as coo::intHeight.
constexpr LayoutItem kCoordinates[] = {
    literal(" "),
    fixed(10, 7, "time_h", "h", "time"),
    fixed(12, 7, "lat_deg", "deg", "lat"),
    fixed(13, 7, "lon_deg", "deg", "lon"),
    fixed(9, 1, "height_m", "m", "height"),
    fixed(8, 3, "pitch_deg", "deg", "pitch"),
    fixed(8, 3, "roll_deg", "deg", "roll"),
    fixed(9, 3, "heading_deg", "deg", "heading"),
    literal(" "),
    fixed(11, 2, "int_height_m", "m", "integrated height"),
};

constexpr LayoutItem kVelocities[] = {
    literal(" "),
    fixed(10, 7, "vel_time_h", "h", "time"),
    fixed(13, 5, "vel1_m_s", "m/s", "vel1"),
    fixed(13, 5, "vel2_m_s", "m/s", "vel2"),
    fixed(11, 5, "vel3_m_s", "m/s", "vel3 (up)"),
    fixed(9, 4, "acc1_m_s2", "m/s^2", "acc1"),
    fixed(9, 4, "acc2_m_s2", "m/s^2", "acc2"),
    fixed(9, 4, "acc3_m_s2", "m/s^2", "acc3 (up, with gravity)"),
    fixed(8, 2, "ang9_minus_heading_deg", "deg", "ang9 - heading"),
};

constexpr LayoutItem kVerticalTest[] = {
    literal(" "),
    fixed(10, 7, "test_time_h", "h", "time"),
    fixed(13, 5, "test_height_m", "m", "height"),
    fixed(13, 5, "test_int_height_m", "m", "integrated height"),
    fixed(11, 5, "test_vel3_m_s", "m/s", "vel3"),
    fixed(9, 4, "acc3_minus_g_m_s2", "m/s^2", "acc3 - 9.82"),
    fixed(9, 4, "vel3_rate_m_s2", "m/s^2", "vel3 rate"),
};

// Entries stand in the order of enum RunFile, because runFileLayout uses the enum value as the
// index: VerticalTest is 2, the third entry.
const RunFileLayout kFiles[] = {
    {RunFile::Coordinates, "vantrix.coo", FixedLayout(kCoordinates)},
    {RunFile::Velocities, "vantrix.vel", FixedLayout(kVelocities)},
    {RunFile::VerticalTest, "test.vel", FixedLayout(kVerticalTest)},
};

}  // namespace

const RunFileLayout& coordinatesFile() { return kFiles[0]; }
const RunFileLayout& velocitiesFile() { return kFiles[1]; }
const RunFileLayout& verticalTestFile() { return kFiles[2]; }
const RunFileLayout& runFileLayout(RunFile file) { return kFiles[static_cast<int>(file)]; }

}  // namespace vantrix::runfiles
