// The gap line in a whole run: written on standard output right after the listing line of the
// record whose time mark ends the gap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/InProcessRun.h"
#include "support/RecordingBuilder.h"
#include "support/WholeRun.h"

namespace vantrix::testing {
namespace {

TEST(TimeMarkRun, GapLineFollowsTheListingOfItsRecord) {
  // GPS times 36000 s and 36010 s (words x 16384): a 10 s gap ending at 10:00:10.
  RecordingBuilder rec;
  PcStamp t;
  rec.message(t, 8, timeMarkWords(3000, 36000 * 16384));
  rec.message(t, 8, timeMarkWords(5000, 36010 * 16384));
  rec.message(t, 8, timeMarkWords(7000, 36011 * 16384));
  ScratchDir dir;
  rec.writeTo(dir.file("rec.bin"));
  const RunResult r = runVantrix(dir, "rec.bin\n17, 1.0, 0, 24, F\n");
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  const auto lines = linesOf(r.out);
  const std::string date = " hdr date: 2008 10  9 firstday  9, wanted subadr: 17";
  const std::vector<std::string> expected = {
      date,
      " hdr       0 dat       0 time  10  0  0.  0 sub R  8 len 32 rec       16",
      date,
      " hdr       0 dat       0 time  10  0  0.  0 sub R  8 len 32 rec       64",
      " gps time gap:  10.00278  10 00 10, sec: 10.000",
      date,
      " hdr       0 dat       0 time  10  0  0.  0 sub R  8 len 32 rec      112",
      "",  // the summary begins
  };
  ASSERT_GE(lines.size(), 2 + expected.size());
  EXPECT_EQ(
      std::vector<std::string>(lines.begin() + 2, lines.begin() + 2 + static_cast<long>(expected.size())),
      expected);
}

}  // namespace
}  // namespace vantrix::testing
