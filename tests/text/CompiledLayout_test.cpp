// Lines composed from a layout the compiler parsed, against the same notation parsed and walked
// at run time by writeLayout: the same items, the same room asked of the sink, the same line, for
// the sample lines of the system and for layouts with moves, quotes and fewer values than fields.
#include "text/CompiledLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "lines/ConsoleLines.h"
#include "lines/FileLines.h"
#include "text/LineLayout.h"
#include "text/TextSink.h"

namespace vantrix::testing {
namespace {

// The sample lines of the system, as the compiled writer takes them.
constexpr auto kConsoleSampleLine = lines::kNotationOf<lines::kConsoleSampleLine>;
constexpr auto kCoordinatesLine = lines::kNotationOf<lines::kCoordinatesLine>;
constexpr auto kVelocityLine = lines::kNotationOf<lines::kVelocityLine>;
constexpr LayoutNotation kMovesAndQuotes = R"(" a""b", 2X, I3.2, 3X, A5, F5.1, 4X)";
constexpr LayoutNotation kLeadingMove = R"(3X, "x", F4.2, A3, 2I2)";
constexpr LayoutNotation kWideAndOdd = R"(" ", F20.3, F6.0, F12.9, F3.1, F17.16)";

template <LayoutNotation Notation>
void expectSameItems() {
  const LineLayout runtime = LineLayout::parse(Notation.view());
  const auto& compiledItems = compiled::kParsed<Notation>;
  ASSERT_EQ(compiledItems.count, runtime.items().size()) << Notation.view();
  for (std::size_t i = 0; i < compiledItems.count; ++i) {
    const compiled::Item& c = compiledItems.items[i];
    const LineLayout::Item& r = runtime.items()[i];
    EXPECT_EQ(c.kind, r.kind) << Notation.view() << " item " << i;
    EXPECT_EQ(c.detail, r.detail) << Notation.view() << " item " << i;
    if (c.kind == LineLayout::ItemKind::Literal)
      EXPECT_EQ(
          std::string_view(compiledItems.literals.data() + c.literalStart, static_cast<std::size_t>(c.width)),
          r.literal);
    else
      EXPECT_EQ(c.width, r.width) << Notation.view() << " item " << i;
  }
}

template <LayoutNotation Notation, typename... Values>
void expectSameLine(const Values&... values) {
  TextSink compiledSink = TextSink::memory(TextSink::LineEnd::CrLf);
  TextSink runtimeSink = TextSink::memory(TextSink::LineEnd::CrLf);
  writeCompiledLayout<Notation>(compiledSink, values...);
  writeLayout(runtimeSink, LineLayout::parse(Notation.view()), {FieldValue(values)...});
  ASSERT_EQ(compiledSink.text(), runtimeSink.text()) << Notation.view();
}

// Values of every kind a field meets: ordinary ones of the field's scale, ones near a halfway
// point or a width edge, zeros of both signs, tiny and huge ones, NaN and infinities.
class Values {
 public:
  explicit Values(std::uint64_t seed) : rng_(seed) {}
  double next() {
    const auto pick = rng_() % 12;
    const double unit = std::pow(10.0, static_cast<int>(rng_() % 9) - 4);
    switch (pick) {
      case 0: return 0.0;
      case 1: return -0.0;
      case 2: return std::numeric_limits<double>::quiet_NaN();
      case 3: return (rng_() & 1 ? -1 : 1) * std::numeric_limits<double>::infinity();
      case 4: return signed_(std::ldexp(1.0, -static_cast<int>(rng_() % 1000)));
      case 5: return signed_(std::ldexp(1.0, static_cast<int>(rng_() % 1000)));
      case 6: return signed_((static_cast<double>(rng_() % 100000) + 0.5) * unit);
      case 7: return signed_(std::pow(10.0, static_cast<int>(rng_() % 10)) - unit / 2);
      default: return signed_(std::uniform_real_distribution<double>(0, 1000)(rng_) * unit);
    }
  }

 private:
  double signed_(double v) { return rng_() & 1 ? -v : v; }
  std::mt19937_64 rng_;
};

TEST(CompiledLayout, SameItemsAsTheRuntimeParse) {
  expectSameItems<kConsoleSampleLine>();
  expectSameItems<kCoordinatesLine>();
  expectSameItems<kVelocityLine>();
  expectSameItems<kMovesAndQuotes>();
  expectSameItems<kLeadingMove>();
  expectSameItems<kWideAndOdd>();
}

TEST(CompiledLayout, SameRoomAskedOfTheSink) {
  // The sink flushes when a line's room does not fit: the same room keeps the same flush points.
  EXPECT_EQ((compiled::kPlan<kCoordinatesLine, 8>.maxLineWidth),
            LineLayout::parse(kCoordinatesLine.view()).maxLineWidth());
  EXPECT_EQ((compiled::kPlan<kVelocityLine, 6>.maxLineWidth),
            LineLayout::parse(kVelocityLine.view()).maxLineWidth());
  EXPECT_EQ((compiled::kPlan<kConsoleSampleLine, 13>.maxLineWidth),
            LineLayout::parse(kConsoleSampleLine.view()).maxLineWidth());
}

TEST(CompiledLayout, SampleLinesAsWrittenAtRunTime) {
  Values v(0xC0FFEE);
  for (int i = 0; i < 20000; ++i) {
    expectSameLine<kCoordinatesLine>(v.next(), v.next(), v.next(), v.next(), v.next(), v.next(), v.next(),
                                     v.next());
    expectSameLine<kVelocityLine>(v.next(), v.next(), v.next(), v.next(), v.next(), v.next(), v.next(),
                                  v.next());
    expectSameLine<kVelocityLine>(v.next(), v.next(), v.next(), v.next(), v.next(), v.next());  // test.vel
    const char* modes[] = {"nav", "unk", "sby"};
    expectSameLine<kConsoleSampleLine>(v.next(), v.next(), v.next(), v.next(), v.next(), v.next(), v.next(),
                                       modes[i % 3], std::int32_t{i % 17}, std::int32_t{-(i % 3)},
                                       std::int32_t{9}, static_cast<std::int16_t>(i * 37), v.next());
  }
}

TEST(CompiledLayout, MovesQuotesAndMissingValues) {
  Values v(7);
  for (int i = 0; i < 2000; ++i) {
    expectSameLine<kMovesAndQuotes>(std::int16_t{-7}, "abcdefg", v.next());
    expectSameLine<kMovesAndQuotes>(std::int32_t{123456}, "ab");  // stops at F5.1: no move after it
    expectSameLine<kMovesAndQuotes>(std::int8_t{-128});
    expectSameLine<kMovesAndQuotes>();
    expectSameLine<kLeadingMove>(v.next(), "", std::int32_t{-5}, std::int32_t{100});
    expectSameLine<kLeadingMove>(v.next());
    expectSameLine<kWideAndOdd>(v.next(), v.next(), v.next(), v.next(), v.next());
  }
}

}  // namespace
}  // namespace vantrix::testing
