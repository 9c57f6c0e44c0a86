// vantrix-job's options: a clock time for --start/--stop reaches the dialog as its hours.
#include "job/JobOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vantrix::job {
namespace {

TEST(JobOptions, ClockTimesBecomeTheDialogsHours) {
  struct Case {
    const char* start;
    const char* stop;
    double startH, stopH;
  } cases[] = {
      {"9.5", "10", 9.5, 10},
      {"09:40", "9:40:30.5", 9 + 40.0 / 60, 9 + 40.0 / 60 + 30.5 / 3600},
      {"d+1 00:02:10", "48", 24 + 2.0 / 60 + 10.0 / 3600, 48},
  };
  for (const Case& c : cases) {
    auto parsed = parseJobOptions({"--start", c.start, "--stop=" + std::string(c.stop), "f.bin", "out"});
    ASSERT_TRUE(parsed && *parsed) << c.start;
    std::string dialog = dialogText(**parsed, "f.bin");
    // The dialog's line: "17, 1.0, START, STOP, T"; the values read back exactly.
    std::string line = dialog.substr(dialog.find('\n') + 1);
    std::size_t a = line.find(", ", line.find(", ") + 2) + 2, b = line.find(", ", a);
    EXPECT_EQ(std::strtod(line.substr(a, b - a).c_str(), nullptr), c.startH) << dialog;
    EXPECT_EQ(std::strtod(line.substr(b + 2).c_str(), nullptr), c.stopH) << dialog;
  }
  for (const char* bad : {"9:60", "9:40:", "nine", "d+1 9"}) {
    EXPECT_FALSE(parseJobOptions({"--start", bad, "f.bin", "out"})) << bad;
  }
}

}  // namespace
}  // namespace vantrix::job
