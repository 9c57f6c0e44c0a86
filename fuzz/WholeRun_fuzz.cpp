// libFuzzer target: a whole run in memory over an arbitrary recording, its run parameters taken
// from the first bytes.
#include <cstddef>
#include <cstdint>

#include "FuzzTarget.h"
#include "support/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vantrix::fuzzing::stopOnFailure(vantrix::fuzzing::wholeRun(data, size));
  return 0;
}
