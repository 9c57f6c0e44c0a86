// Generated bus traffic for the tests that hold the program's fast routes to the plain one:
// navigation messages at about 50 Hz on subaddresses 17 and 29 with every field drawn at random
// (latitudes without a sine among them), time marks with GPS time gaps, other subaddresses, and
// the damage real recordings show (garbage, bad headers, stray sync values, empty, long and very
// long messages, short navigation messages). The time tags wrap every few hundred records.
#pragma once

#include <cstdint>
#include <vector>

namespace vantrix::testing {

// `records` records from `seed`; the same arguments give the same bytes.
std::vector<std::uint8_t> mixedTraffic(std::uint32_t seed, int records);

}  // namespace vantrix::testing
