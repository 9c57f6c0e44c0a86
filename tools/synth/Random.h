// Small deterministic pseudo-random generator (SplitMix64).
//
// Written out here rather than taken from <random>: the library's distributions are free to
// differ between implementations, and a recording must come out the same everywhere.
#pragma once

#include <cstdint>

namespace vantrix::synth {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  // A generator for one purpose (jitter, garbage, ...), so that switching one feature on does
  // not shift the numbers another feature draws.
  static Random stream(std::uint64_t seed, std::uint64_t purpose) {
    Random mix(seed ^ (purpose * 0xD1B54A32D192ED03ull));
    return Random(mix.next());
  }

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // Uniform in [0, 1), 53 bits.
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

  // Uniform integer in [lo, hi]; the slight modulo bias does not matter here.
  std::uint32_t between(std::uint32_t lo, std::uint32_t hi) {
    return lo + static_cast<std::uint32_t>(next() % (std::uint64_t{hi} - lo + 1));
  }

 private:
  std::uint64_t state_;
};

}  // namespace vantrix::synth
