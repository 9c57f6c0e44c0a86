// libFuzzer target: the console dialog on arbitrary text.
#include <cstddef>
#include <cstdint>

#include "FuzzTarget.h"
#include "support/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vantrix::fuzzing::stopOnFailure(vantrix::fuzzing::dialog(data, size));
  return 0;
}
