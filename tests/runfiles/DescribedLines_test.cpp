// Writer and reader of every described line against each other: lines written through the
// program's writers from the description of their line (lines/) are lines of the layout the
// readers make of the same description, field for field, with the values written, for values of
// every kind (ordinary, "*" overflows, NaN, infinities, negative zeros, texts longer and shorter
// than their field).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lines/ConsoleLines.h"
#include "lines/FileLines.h"
#include "runfiles/ConsoleLayouts.h"
#include "runfiles/LineParse.h"
#include "runfiles/RunFileLayouts.h"
#include "text/DescribedLine.h"
#include "text/LineLayout.h"
#include "text/TextSink.h"

namespace vantrix::runfiles {
namespace {

struct DescribedCase {
  const lines::LineDescription* line;
  const FixedLayout* reader;
  std::size_t length;  // characters of a line: part of the file formats that archives hold
};

std::vector<DescribedCase> cases() {
  const auto& summary = summaryLayouts();
  return {
      {&lines::kCoordinatesLine, &coordinatesFile().layout, 82},
      {&lines::kVelocityLine, &velocitiesFile().layout, 83},
      {&lines::kVerticalTestLine, &verticalTestFile().layout, 66},
      {&lines::kBannerLine, &bannerLayout(), 73},
      {&lines::kHeaderDateLine, &headerDateLayout(), 52},
      {&lines::kGpsGapLine, &gpsGapLayout(), 47},
      {&lines::kConsoleSampleLine, &sampleLineLayout(), 80},
      {&lines::kSummaryDateLine, &summary[0], 17},
      {&lines::kSummaryPcTimesLine, &summary[1], 55},
      {&lines::kSummaryGpsTimesLine, &summary[2], 32},
      {&lines::kSummaryCountsLine, &summary[3], 72},
      {&lines::kSummarySubaddressesLine, &summary[4], 73},
      {&lines::kSummaryRateLine, &summary[5], 72},
  };
}

// One value for a field: mostly ordinary ones of its scale, now and then one that does not fit,
// a not-a-number, an infinity or a negative zero.
FieldValue valueFor(const LayoutItem& field, std::mt19937_64& rng, std::vector<std::string>& texts) {
  const auto pick = rng() % 10;
  if (field.type == FieldType::Text) {
    texts.push_back(
        std::string(rng() % (static_cast<std::size_t>(field.width) + 3), 'a' + static_cast<char>(pick)));
    return std::string_view(texts.back());
  }
  if (field.type == FieldType::Integer) {
    const double span = std::pow(10.0, field.width - 1);
    if (pick == 0) return -static_cast<std::int32_t>(10 * span);  // one character too many: "*"
    return static_cast<std::int32_t>(std::uniform_real_distribution<double>(-span / 2, span)(rng));
  }
  const double scale = std::pow(10.0, field.width - field.decimals - 2);
  switch (pick) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return -std::numeric_limits<double>::infinity();
    case 2: return -0.0;
    case 3: return 1e300;
    default: return (std::uniform_real_distribution<double>(-1, 1)(rng)) * scale;
  }
}

std::string oneLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(DescribedLines, WrittenLinesReadBackFieldForField) {
  std::mt19937_64 rng(22);
  for (const DescribedCase& c : cases()) {
    const lines::LineDescription& line = *c.line;
    SCOPED_TRACE(std::string(line.name));
    ASSERT_EQ(c.reader->fieldCount(), line.columns.size());
    EXPECT_EQ(c.reader->length(), c.length);
    for (std::size_t f = 0; f < line.columns.size(); ++f) {
      EXPECT_EQ(c.reader->field(f).name, line.columns[f].name);
      EXPECT_EQ(c.reader->field(f).unit, line.columns[f].unit);
      EXPECT_EQ(c.reader->field(f).label, line.columns[f].label);
    }
    const LineLayout writer = LineLayout::parse(line.notation);
    for (int round = 0; round < 300; ++round) {
      std::vector<std::string> texts;
      texts.reserve(line.columns.size());
      std::vector<FieldValue> values;
      for (std::size_t f = 0; f < line.columns.size(); ++f)
        values.push_back(valueFor(c.reader->field(f), rng, texts));
      TextSink sink = TextSink::memory(TextSink::LineEnd::Lf);
      writeLayout(sink, writer, values);
      ASSERT_EQ(sink.linesWritten(), 1u);
      const std::string written = oneLine(sink.text());
      std::vector<FieldText> fields(line.columns.size());
      ASSERT_EQ(parseLine(*c.reader, written, fields.data()), "") << written;
      for (std::size_t f = 0; f < fields.size(); ++f) {
        const LayoutItem& item = c.reader->field(f);
        const FieldValue& v = values[f];
        if (item.type == FieldType::Text) {
          EXPECT_EQ(fields[f].state, FieldState::Text);
          continue;
        }
        const double value = v.kind == FieldValue::Kind::Real ? v.real : static_cast<double>(v.integer);
        if (std::isnan(value)) {
          EXPECT_EQ(fields[f].state, FieldState::NotANumber) << written;
        } else if (std::isinf(value)) {
          EXPECT_EQ(fields[f].state, FieldState::Infinite) << written;
        } else if (fields[f].state == FieldState::Number) {
          EXPECT_LE(std::abs(fields[f].value - value), 0.5000001 * std::pow(10.0, -item.decimals)) << written;
        } else {
          EXPECT_EQ(fields[f].state, FieldState::Overflow) << written;
          EXPECT_GE(std::abs(value), std::pow(10.0, item.width - item.decimals - 2)) << written;
        }
      }
    }
  }
}

// The sample stage writes the file lines and the console sample line through compiled code: the
// same lines, so the readers read them too.
template <const lines::LineDescription& Line, typename... Values>
std::string compiledLine(const Values&... values) {
  TextSink sink = TextSink::memory(TextSink::LineEnd::CrLf);
  writeCompiledLine<Line>(sink, values...);
  return sink.text();
}

TEST(DescribedLines, CompiledSampleLinesReadBack) {
  const struct {
    std::string line;
    const FixedLayout* reader;
  } written[] = {
      {compiledLine<lines::kCoordinatesLine>(9.5, 48.1, 11.7, 632.8, -8.5, 37.9, -28.0, 1e12),
       &coordinatesFile().layout},
      {compiledLine<lines::kVelocityLine>(9.5, 87.3, -48.6, 8.0, 3.7, 6.6, 9.8, -361.0),
       &velocitiesFile().layout},
      {compiledLine<lines::kVerticalTestLine>(9.5, 632.7, 633.8, 8.0, -0.0, 0.0), &verticalTestFile().layout},
      {compiledLine<lines::kConsoleSampleLine>(9.5, 48.1, 11.7, 632.8, -8.5, 37.9, -28.0, "nav", 1, 2, 12,
                                               std::int16_t{-3}, -17.5),
       &sampleLineLayout()},
  };
  for (const auto& w : written) {
    ASSERT_EQ(w.line.substr(w.line.size() - 2), "\r\n");
    const std::string line = w.line.substr(0, w.line.size() - 2);
    std::vector<FieldText> fields(w.reader->fieldCount());
    EXPECT_EQ(parseLine(*w.reader, line, fields.data()), "") << line;
  }
}

TEST(DescribedLines, ColumnNumbersFollowTheNames) {
  EXPECT_EQ(coordinatesFile().layout.field(coo::intHeight).name, "int_height_m");
  EXPECT_EQ(coordinatesFile().layout.field(coo::heading).name, "heading_deg");
  EXPECT_EQ(velocitiesFile().layout.field(vel::ang9MinusHeading).name, "ang9_minus_heading_deg");
  EXPECT_EQ(verticalTestFile().layout.field(test::vel3Rate).name, "vel3_rate_m_s2");
  EXPECT_EQ(coo::count, coordinatesFile().layout.fieldCount());
  EXPECT_EQ(test::count, verticalTestFile().layout.fieldCount());
}

}  // namespace
}  // namespace vantrix::runfiles
