// Whole lines: the layout walk (literals, moves, "/", repeat counts, the stop at a field with no
// value left, reversion) and the list layout.
#include "text/LineLayout.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/TextSink.h"

namespace vantrix::testing {
namespace {

std::string throughLayout(std::string_view notation, std::initializer_list<FieldValue> values) {
  TextSink sink = TextSink::memory(TextSink::LineEnd::Lf);
  writeLayout(sink, LineLayout::parse(notation), values);
  return sink.text();
}

std::string asList(std::initializer_list<FieldValue> items) {
  TextSink sink = TextSink::memory(TextSink::LineEnd::Lf);
  writeList(sink, items);
  return sink.text();
}

TEST(LineLayout, LiteralsFieldsAndRepeatCounts) {
  EXPECT_EQ(throughLayout(R"(" hdr date: ", I4, 2I3, " firstday", I3)",
                          {std::int16_t{2026}, std::int16_t{12}, std::int16_t{20}, std::int16_t{354}}),
            " hdr date: 2026 12 20 firstday354\n");
  // 3I3: each repetition takes its own value.
  EXPECT_EQ(throughLayout(R"(" ", 3I3)", {1, 2, 3}), "   1  2  3\n");
  // A doubled quote inside a literal stands for one quote.
  EXPECT_EQ(throughLayout(R"(" say ""hi""")", {}), " say \"hi\"\n");
}

TEST(LineLayout, EightBitValuesAreSigned) {
  // The byte 200 handed over as a signed 8-bit value is -56.
  EXPECT_EQ(throughLayout(R"(" ", I4)", {std::bit_cast<std::int8_t>(std::uint8_t{200})}), "  -56\n");
  EXPECT_EQ(throughLayout(R"(" ", I4)", {std::bit_cast<std::int8_t>(std::uint8_t{128})}), " -128\n");
  EXPECT_EQ(throughLayout(R"(" ", I4)", {std::bit_cast<std::int8_t>(std::uint8_t{127})}), "  127\n");
}

TEST(LineLayout, MovesBlankOnlyWhenTextFollows) {
  // "  1", three blank columns, then " 2".
  EXPECT_EQ(throughLayout(R"(" ", I2, 3X, I2)", {1, 2}), "  1    2\n");
  // A move that nothing follows adds nothing to the line.
  EXPECT_EQ(throughLayout(R"(" ", I2, 5X)", {1}), "  1\n");
  // The coordinates line's 1X before the integrated height: column 71 stays blank.
  EXPECT_EQ(throughLayout(R"(" ", F9.3, 1X, F11.2)", {359.5, 1234.567}), "   359.500     1234.57\n");
}

TEST(LineLayout, LayoutBeginningWithNewLineWritesAnEmptyLineFirst) {
  EXPECT_EQ(throughLayout(R"(/, " Date: ", I4, I3, I3)", {2026, 1, 5}), "\n Date: 2026  1  5\n");
  EXPECT_EQ(throughLayout(R"(" a", /, " b", /, /)", {}), " a\n b\n\n\n");
}

TEST(LineLayout, TextFields) {
  const std::string padded = "flight_0412.bin" + std::string(57, ' ');  // 72 columns, blank-padded
  const std::string_view name = padded;
  ASSERT_EQ(name.size(), 72u);
  // F5.2 of 0.1 is " 0.10"; A36 takes the first 36 characters, trailing blanks included.
  EXPECT_EQ(throughLayout(R"(" data output at:", F5.2, " sec, EGI file: ", A36)", {0.1, name}),
            " data output at: 0.10 sec, EGI file: " + padded.substr(0, 36) + "\n");
  // A: exactly as long as the value.
  EXPECT_EQ(throughLayout(R"(" [", A, "]")", {"ab "}), " [ab ]\n");
  EXPECT_EQ(throughLayout(R"(" [", A3, "]")", {"NAV"}), " [NAV]\n");
}

// The velocity file layout carries eight values; the vertical test line hands it six. The walk
// stops at the seventh field (the third F9.4): nothing after the second F9.4 is written.
TEST(LineLayout, StopsAtTheFirstFieldWithNoValueLeft) {
  const char* velocityLayout = R"(" ", F10.7, 2F13.5, F11.5, 3F9.4, F8.2)";
  // " " + "10.5000000" + "    100.00000" + "     99.50000" + "   -0.25000" + "   0.0100"
  // + "  -1.5000": 1 + 10 + 13 + 13 + 11 + 9 + 9 = 66 columns.
  const std::string line = throughLayout(velocityLayout, {10.5, 100.0, 99.5, -0.25, 0.01, -1.5});
  EXPECT_EQ(line, " 10.5000000    100.00000     99.50000   -0.25000   0.0100  -1.5000\n");
  EXPECT_EQ(line.size(), 67u);

  // Texts, moves and "/" before the next data field are still processed...
  EXPECT_EQ(throughLayout(R"(" ", I2, " sec", 2X, I3)", {5}), "  5 sec\n");
  EXPECT_EQ(throughLayout(R"(" ", I2, /, " x", I2, " y")", {5}), "  5\n x\n");
  // ...and a layout with fields and no values writes what precedes its first field.
  EXPECT_EQ(throughLayout(R"(" head", I2, " tail")", {}), " head\n");
  // Remaining repetitions of a repeated field are dropped.
  EXPECT_EQ(throughLayout(R"(" ", 5I3, " end")", {1, 2}), "   1  2\n");
}

TEST(LineLayout, ReversionWhenValuesRemain) {
  EXPECT_EQ(throughLayout(R"(" ", 2I3)", {1, 2, 3, 4, 5}), "   1  2\n   3  4\n   5\n");
  // Trailing literals after the last field are written before the line ends.
  EXPECT_EQ(throughLayout(R"(" v=", I2, ";")", {1, 2}), " v= 1;\n v= 2;\n");
}

TEST(LineLayout, EachCallWritesCompleteLines) {
  TextSink sink = TextSink::memory(TextSink::LineEnd::Lf);
  const LineLayout layout = LineLayout::parse(R"(" ", F5.1)");
  writeLayout(sink, layout, {1.25});
  writeLayout(sink, layout, {-2.0});
  EXPECT_EQ(sink.text(), "   1.2\n  -2.0\n");
  EXPECT_EQ(sink.linesWritten(), 2u);
}

TEST(LineLayout, MalformedNotationIsRejected) {
  for (const char* bad : {R"(" ", F5)", R"(" open)", R"(" ", Q5)", R"(" ", I0)", R"(" ", F3.4)", R"(" " I3)",
                          R"(" ", 0I3)", R"(" ", X)"})
    EXPECT_THROW(LineLayout::parse(bad), std::invalid_argument) << bad;
}

TEST(LineLayout, MalformedNotationNamesTheFault) {
  // The grammar's own reason reaches the message (the compiler stops at the same places, with
  // the same reasons: tests/text/CMakeLists.txt builds a few of these and expects the failure).
  const struct {
    const char* notation;
    const char* reason;
  } cases[] = {
      {R"(" open)", "unterminated text"},
      {R"(" ", 3)", "missing item"},
      {R"(" ", 0X)", "bad move"},
      {R"(" ", 256X)", "bad move"},
      {R"(" ", 101I3)", "bad repeat count"},
      {R"(" ", 0F5.1)", "bad repeat count"},
      {R"(" ", I256)", "bad field width"},
      {R"(" ", A0)", "bad field width"},
      {R"(" ", F5.6)", "bad digits after the point"},
      {R"(" ", I3.)", "bad digits after the point"},
      {R"(" ", F5)", "F field without decimals"},
      {R"(" ", E5.1)", "unknown field"},
      {R"(" " I3)", "expected a comma"},
      {R"(I3 I3)", "expected a comma"},
  };
  for (const auto& c : cases) {
    try {
      (void)LineLayout::parse(c.notation);
      ADD_FAILURE() << c.notation << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()),
                "malformed line layout (" + std::string(c.reason) + "): " + c.notation);
    }
  }
  // The limits themselves are items.
  for (const char* good : {R"(" ", 100I1)", R"(255X, I1)", R"(" ", F255.255)", R"(" ", I3.0)", R"(" ",)"})
    EXPECT_NO_THROW((void)LineLayout::parse(good)) << good;
}

TEST(ListLayout, RejectionLine) {
  // A blank, the text, a blank before 37 (it follows a text) and one after it, ", hdr=", a
  // blank before -23206 and after it, 12, and the blank after the last integer removed.
  EXPECT_EQ(asList({"*** rechdr not ok, irec=", std::int32_t{37}, ", hdr=", std::int16_t{-23206},
                    std::int16_t{12}}),
            " *** rechdr not ok, irec= 37 , hdr= -23206 12\n");
}

TEST(ListLayout, TextsRunTogetherAndKeepTheirBlanks) {
  const std::string_view first = "   thr        lat        lon        h   pitch  roll";
  const std::string_view second = "   hdg     FOM mode  egi2utc";
  ASSERT_EQ(first.size(), 51u);
  ASSERT_EQ(second.size(), 28u);
  const std::string line = asList({first, second});
  EXPECT_EQ(line, " " + std::string(first) + std::string(second) + "\n");
  EXPECT_EQ(line.size(), 81u);  // 80 columns and the line break

  EXPECT_EQ(asList({"ends in blanks  "}), " ends in blanks  \n");
  EXPECT_EQ(asList({"n=", 5, "  "}), " n= 5   \n");  // blank before, blank after, two of the text
}

TEST(ListLayout, IntegersWithoutPaddingNoTrailingBlank) {
  EXPECT_EQ(asList({"n=", 5}), " n= 5\n");
  EXPECT_EQ(asList({5, -6}), " 5 -6\n");
  EXPECT_EQ(asList({5, "x"}), " 5 x\n");
  EXPECT_EQ(asList({std::int64_t{-9223372036854775807 - 1}}), " -9223372036854775808\n");
}

}  // namespace
}  // namespace vantrix::testing
