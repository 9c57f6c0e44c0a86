// Fixed-point fields as the output files write them, three ways: formatFixed, std::to_chars
// (fixed, same decimals) right-aligned into the field, and snprintf("%*.*f"); formatFixed and
// std::to_chars once more in alternating slices, for their ratio at the same moments; and
// formatFixedField with the field fixed at compile time, the program's own route. Then the whole
// coordinates line into a sink, through writeLayout and through writeCompiledLayout (as the
// program writes it).
//
// Values look like a real run's: times of day around 10 h, latitudes, longitudes, heights up to
// 12000 m, velocities of a few hundred m/s. Run with --benchmark_repetitions=5 and compare the
// medians.
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

#include "lines/FileLines.h"
#include "text/CompiledLayout.h"
#include "text/DescribedLine.h"
#include "text/FieldFormat.h"
#include "text/FixedFieldPlan.h"
#include "text/LineLayout.h"
#include "text/TextSink.h"

namespace {

using vantrix::formatFixed;

constexpr std::size_t kValues = 4096;  // a power of two, cycled through

enum class Quantity { Time, Latitude, Longitude, Height, Velocity };

std::vector<double> sampleValues(Quantity q, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  auto uniform = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  std::vector<double> v(kValues);
  for (double& x : v) {
    switch (q) {
      case Quantity::Time: x = uniform(10.0, 11.0); break;
      case Quantity::Latitude: x = uniform(-90.0, 90.0); break;
      case Quantity::Longitude: x = uniform(-180.0, 180.0); break;
      case Quantity::Height: x = uniform(0.0, 12000.0); break;
      case Quantity::Velocity: x = uniform(-300.0, 300.0); break;
    }
  }
  return v;
}

struct Field {
  int width;
  int decimals;
  Quantity quantity;
};

// The field kinds measured, each with the quantity the files put there.
constexpr Field kF13_7{13, 7, Quantity::Longitude};
constexpr Field kF10_7{10, 7, Quantity::Time};
constexpr Field kF9_4{9, 4, Quantity::Velocity};
constexpr Field kF11_2{11, 2, Quantity::Height};
constexpr Field kF12_7{12, 7, Quantity::Latitude};

struct OurFormatter {
  static void write(char* out, int width, int decimals, double v) { formatFixed(out, width, decimals, v); }
};

// std::to_chars with the same decimals, then right-aligned into the field (or stars), so that
// both produce the same field.
struct ToCharsFormatter {
  static void write(char* out, int width, int decimals, double v) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    const auto length = static_cast<int>(r.ptr - text);
    if (r.ec != std::errc() || length > width) {
      std::memset(out, '*', static_cast<std::size_t>(width));
      return;
    }
    std::memset(out, ' ', static_cast<std::size_t>(width - length));
    std::memcpy(out + (width - length), text, static_cast<std::size_t>(length));
  }
};

// The field fixed at compile time, as the program's line writers call it (formatFixedField, inlined
// into the loop as it is into a line).
template <int Width, int Decimals>
struct CompiledFormatter {
  static void write(char* out, int, int, double v) { vantrix::formatFixedField<Width, Decimals>(out, v); }
};

struct SnprintfFormatter {
  static void write(char* out, int width, int decimals, double v) {
    std::snprintf(out, static_cast<std::size_t>(width) + 1, "%*.*f", width, decimals, v);
  }
};

// One timed call: every benchmark below times the same body around its formatter.
template <typename Formatter>
[[gnu::always_inline]] inline void writeField(char* out, const Field& field, double value) {
  Formatter::write(out, field.width, field.decimals, value);
  benchmark::DoNotOptimize(out);
  benchmark::ClobberMemory();
}

template <typename Formatter>
void fixedField(benchmark::State& state, Field field) {
  const std::vector<double> values = sampleValues(field.quantity, 42);
  char out[64];
  std::size_t i = 0;
  for (auto _ : state) writeField<Formatter>(out, field, values[i++ & (kValues - 1)]);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// formatFixed and std::to_chars on the same field in alternating slices of 4096 calls (some 25 us
// of formatFixed), so that both see the same moments of a shared processor, whose speed can change
// by half within a second. Much shorter slices cost formatFixed a little of its speed: the other
// route's code and branches evict its own. The counters give each one's time per field and their
// ratio.
void formatFixedAgainstToChars(benchmark::State& state, Field field) {
  const std::vector<double> values = sampleValues(field.quantity, 42);
  constexpr int kSlice = 4096;
  char out[64];
  std::size_t i = 0;
  double oursNs = 0;
  double toCharsNs = 0;
  auto slice = [&]<typename Formatter>() {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kSlice; ++k) writeField<Formatter>(out, field, values[i++ & (kValues - 1)]);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    oursNs += slice.template operator()<OurFormatter>();
    toCharsNs += slice.template operator()<ToCharsFormatter>();
  }
  const double calls = static_cast<double>(state.iterations()) * kSlice;
  state.counters["formatFixed_ns"] = oursNs / calls;
  state.counters["to_chars_ns"] = toCharsNs / calls;
  state.counters["ratio"] = toCharsNs / oursNs;
}

void formatFixedRoute(benchmark::State& state, Field f) { fixedField<OurFormatter>(state, f); }
void toCharsRoute(benchmark::State& state, Field f) { fixedField<ToCharsFormatter>(state, f); }
void snprintfRoute(benchmark::State& state, Field f) { fixedField<SnprintfFormatter>(state, f); }

#define VANTRIX_FIELD_BENCHMARKS(name, field)                \
  BENCHMARK_CAPTURE(formatFixedAgainstToChars, name, field); \
  BENCHMARK_CAPTURE(formatFixedRoute, name, field);          \
  BENCHMARK_CAPTURE(toCharsRoute, name, field);              \
  BENCHMARK_CAPTURE(snprintfRoute, name, field)

VANTRIX_FIELD_BENCHMARKS(F13_7_longitude, kF13_7);
VANTRIX_FIELD_BENCHMARKS(F10_7_time, kF10_7);
VANTRIX_FIELD_BENCHMARKS(F9_4_velocity, kF9_4);
VANTRIX_FIELD_BENCHMARKS(F11_2_height, kF11_2);
VANTRIX_FIELD_BENCHMARKS(F12_7_latitude, kF12_7);

#define VANTRIX_COMPILED_FIELD_BENCHMARK(name, w, d, field) \
  void compiledFieldRoute_##name(benchmark::State& state) { \
    fixedField<CompiledFormatter<w, d>>(state, field);      \
  }                                                         \
  BENCHMARK(compiledFieldRoute_##name)

VANTRIX_COMPILED_FIELD_BENCHMARK(F13_7_longitude, 13, 7, kF13_7);
VANTRIX_COMPILED_FIELD_BENCHMARK(F10_7_time, 10, 7, kF10_7);
VANTRIX_COMPILED_FIELD_BENCHMARK(F9_4_velocity, 9, 4, kF9_4);
VANTRIX_COMPILED_FIELD_BENCHMARK(F11_2_height, 11, 2, kF11_2);
VANTRIX_COMPILED_FIELD_BENCHMARK(F12_7_latitude, 12, 7, kF12_7);

// One coordinates line per iteration: time, position, attitude, height and integrated height.
struct CoordinateSamples {
  std::vector<double> thr = sampleValues(Quantity::Time, 1);
  std::vector<double> lat = sampleValues(Quantity::Latitude, 2);
  std::vector<double> lon = sampleValues(Quantity::Longitude, 3);
  std::vector<double> h = sampleValues(Quantity::Height, 4);
  std::vector<double> angle = sampleValues(Quantity::Longitude, 5);
};

const vantrix::LineLayout& coordinatesLine() {
  static const vantrix::LineLayout layout =
      vantrix::LineLayout::parse(vantrix::lines::kCoordinatesLine.notation);
  return layout;
}

enum class Route { Interpreted, Compiled };

template <Route route>
void writeCoordinates(vantrix::TextSink& sink, const CoordinateSamples& s, std::size_t i) {
  const std::size_t k = i & (kValues - 1);
  const std::size_t j = (i + 1) & (kValues - 1);
  if constexpr (route == Route::Interpreted)
    vantrix::writeLayout(sink, coordinatesLine(),
                         {s.thr[k], s.lat[k], s.lon[k], s.h[k], s.angle[k] / 4.0, s.angle[j] / 2.0,
                          s.angle[k] + 180.0, s.h[j]});
  else
    vantrix::writeCompiledLine<vantrix::lines::kCoordinatesLine>(sink, s.thr[k], s.lat[k], s.lon[k], s.h[k],
                                                                 s.angle[k] / 4.0, s.angle[j] / 2.0,
                                                                 s.angle[k] + 180.0, s.h[j]);
}

// Into a file sink on /dev/null: formatting plus the sink's buffered writes.
template <Route route>
void coordinatesLineToFile(benchmark::State& state) {
  const CoordinateSamples samples;
  std::FILE* devNull = std::fopen("/dev/null", "wb");
  if (devNull == nullptr) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  {
    vantrix::TextSink sink = vantrix::TextSink::file(devNull, "/dev/null");
    std::size_t i = 0;
    for (auto _ : state) writeCoordinates<route>(sink, samples, i++);
    sink.flush();
    state.SetBytesProcessed(static_cast<std::int64_t>(sink.bytesWritten()));
  }
  std::fclose(devNull);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(coordinatesLineToFile<Route::Interpreted>);
BENCHMARK(coordinatesLineToFile<Route::Compiled>);

// Into a memory sink, which keeps all its text: a fresh one every 4096 lines keeps that bounded
// (the cost of renewing it is spread over those lines and included).
template <Route route>
void coordinatesLineToMemory(benchmark::State& state) {
  const CoordinateSamples samples;
  vantrix::TextSink sink = vantrix::TextSink::memory(vantrix::TextSink::LineEnd::CrLf);
  std::size_t i = 0;
  for (auto _ : state) {
    writeCoordinates<route>(sink, samples, i++);
    if ((i & (kValues - 1)) == 0) sink = vantrix::TextSink::memory(vantrix::TextSink::LineEnd::CrLf);
  }
  benchmark::DoNotOptimize(sink.text());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(coordinatesLineToMemory<Route::Interpreted>);
BENCHMARK(coordinatesLineToMemory<Route::Compiled>);

}  // namespace

BENCHMARK_MAIN();
