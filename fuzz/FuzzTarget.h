// What a fuzz target does with a failed check: report it and abort, so libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vantrix::fuzzing {

inline void stopOnFailure(const std::string& failure) {
  if (failure.empty()) return;
  std::fprintf(stderr, "==vantrix-fuzz== check failed: %s\n", failure.c_str());
  std::abort();
}

}  // namespace vantrix::fuzzing
