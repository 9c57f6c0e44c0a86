// Min/max thinning: bounded output, the envelope kept, missing values kept as gaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "page/MinMaxDecimator.h"

namespace vantrix::page {
namespace {

TEST(MinMaxDecimator, FewRowsPassUnchanged) {
  MinMaxDecimator decimator(2, 10);
  for (int i = 0; i < 5; ++i) {
    double values[2] = {double(i), -double(i)};
    decimator.add(i * 0.1, values);
  }
  DecimatedSeries out = decimator.result();
  ASSERT_EQ(out.x.size(), 5u);
  EXPECT_EQ(out.x[3], 0.30000000000000004);
  EXPECT_EQ(out.columns[0], (std::vector<double>{0, 1, 2, 3, 4}));
  EXPECT_EQ(out.columns[1], (std::vector<double>{0, -1, -2, -3, -4}));
}

TEST(MinMaxDecimator, MillionsOfRowsStayBoundedAndKeepEveryPeak) {
  const std::size_t maxBuckets = 500;
  MinMaxDecimator decimator(1, maxBuckets);
  const int rows = 2'600'000;
  for (int i = 0; i < rows; ++i) {
    // A slow wave with two single-row spikes that a plain stride would miss.
    double v = std::sin(i * 1e-5);
    if (i == 1'234'567) v = 50;
    if (i == 2'000'001) v = -70;
    decimator.add(i, &v);
  }
  DecimatedSeries out = decimator.result();
  EXPECT_LE(out.x.size(), 4 * maxBuckets);
  EXPECT_GE(out.x.size(), 2 * maxBuckets - 1);
  EXPECT_TRUE(std::is_sorted(out.x.begin(), out.x.end()));
  EXPECT_EQ(out.x.front(), 0);
  EXPECT_EQ(out.x.back(), rows - 1);
  EXPECT_EQ(*std::max_element(out.columns[0].begin(), out.columns[0].end()), 50);
  EXPECT_EQ(*std::min_element(out.columns[0].begin(), out.columns[0].end()), -70);
  EXPECT_EQ(decimator.rows(), std::size_t(rows));
}

TEST(MinMaxDecimator, MinimumAndMaximumInTheOrderTheyCame) {
  MinMaxDecimator decimator(1, 1);
  for (double v : {5.0, 9.0, 1.0, 4.0}) decimator.add(v, &v);  // falls: 9 first, then 1
  DecimatedSeries out = decimator.result();
  ASSERT_EQ(out.columns[0].size(), out.x.size());
  std::vector<double> values = out.columns[0];
  auto high = std::find(values.begin(), values.end(), 9.0);
  auto low = std::find(values.begin(), values.end(), 1.0);
  ASSERT_NE(high, values.end());
  ASSERT_NE(low, values.end());
  EXPECT_LT(high, low);
}

TEST(MinMaxDecimator, TimesNeverGoBack) {
  MinMaxDecimator decimator(1, 2);
  for (double t : {1.0, 2.0, 1.5, 3.0, 2.5, 4.0, 5.0, 6.0, 7.0}) decimator.add(t, &t);
  DecimatedSeries out = decimator.result();
  EXPECT_TRUE(std::is_sorted(out.x.begin(), out.x.end()));
  EXPECT_EQ(*std::max_element(out.columns[0].begin(), out.columns[0].end()), 7.0);
  EXPECT_EQ(*std::min_element(out.columns[0].begin(), out.columns[0].end()), 1.0);
}

TEST(MinMaxDecimator, MissingValuesStayGaps) {
  MinMaxDecimator decimator(2, 2);
  for (int i = 0; i < 40; ++i) {
    double values[2] = {i < 20 ? std::numeric_limits<double>::quiet_NaN() : double(i), double(i)};
    decimator.add(i, values);
  }
  DecimatedSeries out = decimator.result();
  EXPECT_TRUE(std::isnan(out.columns[0].front()));
  EXPECT_EQ(out.columns[0].back(), 39);
  EXPECT_EQ(out.columns[1].front(), 0);
  double nanTime = std::numeric_limits<double>::quiet_NaN();
  decimator.add(nanTime, &nanTime);  // a row without a time is not plotted
  EXPECT_EQ(decimator.rows(), 40u);
}

// A gap in the data stays a gap however much is thinned: a row of NaN between the rows either
// side of it, and no bucket spanning it.
TEST(MinMaxDecimator, BreaksSurviveEveryMerge) {
  for (std::size_t maxBuckets : {1u, 3u, 1000u}) {
    MinMaxDecimator decimator(1, maxBuckets);
    for (int i = 0; i < 10'000; ++i) {
      if (i == 5'000 || i == 7'001) decimator.breakBefore();
      double t = i < 5'000 ? i : i + 100.0, v = i;
      decimator.add(t, &v);
    }
    DecimatedSeries out = decimator.result();
    std::vector<std::size_t> gaps;
    for (std::size_t i = 0; i < out.x.size(); ++i) {
      if (std::isnan(out.columns[0][i])) gaps.push_back(i);
    }
    ASSERT_EQ(gaps.size(), 2u) << maxBuckets;
    std::size_t g = gaps[0];
    EXPECT_EQ(out.columns[0][g - 1], 4'999) << maxBuckets;  // the last row before the gap ...
    EXPECT_EQ(out.columns[0][g + 1], 5'000) << maxBuckets;  // ... and the first after it
    EXPECT_TRUE(out.x[g - 1] < out.x[g] && out.x[g] < out.x[g + 1]);
    EXPECT_TRUE(std::is_sorted(out.x.begin(), out.x.end()));
    EXPECT_LE(out.x.size(), 4 * maxBuckets + 8);
  }
  MinMaxDecimator first(1, 4);
  first.breakBefore();  // before any row: nothing to break from
  double v = 1;
  first.add(0, &v);
  EXPECT_EQ(first.result().x.size(), 1u);
}

}  // namespace
}  // namespace vantrix::page
