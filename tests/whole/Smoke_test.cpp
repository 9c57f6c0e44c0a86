// A first whole run: a time mark pair and a few navigation messages.
#include <gtest/gtest.h>

#include "support/RecordingBuilder.h"
#include "support/WholeRun.h"

namespace vantrix::testing {
namespace {

TEST(WholeRun, SmallFlightRuns) {
  ScratchDir dir;
  RecordingBuilder rec;
  PcStamp t;
  rec.message(t, 8, timeMarkWords(0, 36000 * 16384));
  NavWords nav;
  for (int i = 0; i < 5; ++i) {
    nav.tag = static_cast<std::uint16_t>(i * 3125);
    rec.message(t, 17, nav.words());
  }
  rec.writeTo(dir.file("rec.bin"));
  const RunResult r = runVantrix(dir, "rec.bin\n17, 0.1, 0, 24, T\n");
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.out.find(" Total records read:       6"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vantrix::testing
