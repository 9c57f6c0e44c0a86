// The layouts of the sample lines: the console sample line and the three file lines of an output
// step. Each is the one description of its line; the sample stage writes them through
// writeCompiledLayout, which the compiler specialises for each.
#pragma once

#include "text/CompiledLayout.h"

namespace vantrix {

inline constexpr LayoutNotation kConsoleSampleLine =
    R"(" ", F9.6, F10.5, F11.5, F8.1, F6.1, F6.1, F7.1, " ", A3, " ", I1, I1, I1, I5, F9.1)";

inline constexpr LayoutNotation kCoordinatesLine =
    R"(" ", F10.7, F12.7, F13.7, F9.1, F8.3, F8.3, F9.3, 1X, F11.2)";

// Also the layout of the vertical test line, which carries six values and ends after the sixth.
inline constexpr LayoutNotation kVelocityLine = R"(" ", F10.7, 2F13.5, F11.5, 3F9.4, F8.2)";

}  // namespace vantrix
