// The page's quality panel from the words of a run's samples: the steps as they are, or thinned
// to a bounded count that keeps the worst digits and the last change; the reason without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "report/NavQuality.h"

namespace vantrix::report {
namespace {

TEST(QualityPanel, FewStepsAsTheyAre) {
  NavQuality q;
  q.available = true;
  q.recording = "flight.bus";
  q.navigationSamples = 3;
  q.steps = {{9.5, 0x4000, 0x0999, 0}, {9.6, 0x0080, 0x0123, 3}, {9.7, 0x0080, 0x0123, 3}};
  const page::QualityPanel panel = qualityPanel(q);
  ASSERT_EQ(panel.x.size(), 3u);
  EXPECT_EQ(panel.modes[static_cast<std::size_t>(panel.mode[0])], "sby");
  EXPECT_EQ(panel.modes[static_cast<std::size_t>(panel.mode[1])], "nav");
  EXPECT_EQ(panel.fom[0], (std::array<int, 3>{9, 9, 9}));
  EXPECT_EQ(panel.fom[1], (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(panel.colours.size(), panel.modes.size());
  EXPECT_EQ(panel.note.find("Thinned"), std::string::npos);
}

// Words that change at every sample: at most 8000 points, each group's highest digits (a short
// burst of a bad digit stays visible), the last change kept, times in order.
TEST(QualityPanel, ManyStepsThinnedKeepingTheWorst) {
  NavQuality q;
  q.available = true;
  constexpr int kSteps = 100001;
  for (int i = 0; i < kSteps; ++i) {
    const std::int16_t fom = i == 50000 ? 0x0F11 : (i % 2 == 0 ? 0x0111 : 0x0112);
    q.steps.push_back({9.0 + i * 1e-6, 0x0080, fom, 0});
  }
  const page::QualityPanel panel = qualityPanel(q);
  EXPECT_LE(panel.x.size(), 8000u);
  EXPECT_GT(panel.x.size(), 4000u);
  EXPECT_DOUBLE_EQ(panel.x.back(), q.steps.back().timeH);
  EXPECT_TRUE(std::is_sorted(panel.x.begin(), panel.x.end()));
  EXPECT_EQ(std::count_if(panel.fom.begin(), panel.fom.end(), [](const auto& f) { return f[0] == 15; }), 1);
  EXPECT_TRUE(std::all_of(panel.fom.begin(), panel.fom.end() - 1, [](const auto& f) { return f[2] == 2; }));
  EXPECT_NE(panel.note.find("Thinned"), std::string::npos);
}

TEST(QualityPanel, WithoutTheRecordingSaysWhy) {
  NavQuality q;
  q.why = "the recording flight.bus is not at hand";
  const page::QualityPanel panel = qualityPanel(q);
  EXPECT_TRUE(panel.x.empty());
  EXPECT_NE(panel.note.find("No navigation quality: the recording flight.bus is not at hand"),
            std::string::npos);
  EXPECT_NE(panel.note.find("--recording"), std::string::npos);
}

}  // namespace
}  // namespace vantrix::report
