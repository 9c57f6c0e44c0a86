/*
 * Holds one constant table of file layouts, built from the line descriptions, and hands out
 * references into it.
 */
#include "runfiles/RunFileLayouts.h"

#include "lines/FileLines.h"

namespace vantrix::runfiles {
namespace {

// Entries must stand in the order of the RunFile enumerators: runFileLayout uses the enumerator's
// value as the index.
const RunFileLayout kFiles[] = {
    {RunFile::Coordinates, lines::kCoordinatesLine.name, describedLayout<lines::kCoordinatesLine>()},
    {RunFile::Velocities, lines::kVelocityLine.name, describedLayout<lines::kVelocityLine>()},
    {RunFile::VerticalTest, lines::kVerticalTestLine.name, describedLayout<lines::kVerticalTestLine>()},
};

}  // namespace

const RunFileLayout& coordinatesFile() { return kFiles[0]; }
const RunFileLayout& velocitiesFile() { return kFiles[1]; }
const RunFileLayout& verticalTestFile() { return kFiles[2]; }
const RunFileLayout& runFileLayout(RunFile file) { return kFiles[static_cast<int>(file)]; }

}  // namespace vantrix::runfiles
