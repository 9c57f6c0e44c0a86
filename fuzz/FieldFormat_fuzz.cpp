// libFuzzer target: the integer and fixed-point fields, the fast route checked against the exact route.
#include <cstddef>
#include <cstdint>

#include "FuzzTarget.h"
#include "support/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vantrix::fuzzing::stopOnFailure(vantrix::fuzzing::fieldFormat(data, size));
  return 0;
}
