// The record stream in whole runs of the program: the console lines between the banner and the
// summary, and the summary's count lines that the stream's counters feed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/InProcessRun.h"
#include "support/RecordingBuilder.h"
#include "support/WholeRun.h"

namespace vantrix::testing {
namespace {

const std::string kBanner2 = " data output at: 1.00 sec, EGI file: rec.bin" + std::string(29, ' ');

std::string listingLine(long long rec, int sub, int len) {
  char s[160];
  std::snprintf(s, sizeof s, " hdr       0 dat       0 time  10  0  0.  0 sub R%3d len %2d rec %8lld", sub,
                len, rec);
  return s;
}

// Standard output up to the summary's first (empty) line, and the summary after it.
struct SplitOutput {
  std::vector<std::string> before, summary;
};

SplitOutput split(const std::string& out) {
  SplitOutput s;
  bool inSummary = false;
  for (const auto& line : linesOf(out)) {
    if (!inSummary && line.empty()) inSummary = true;
    (inSummary ? s.summary : s.before).push_back(line);
  }
  return s;
}

TEST(BusLogRun, EmptyRecordingGoesStraightToTheSummary) {
  ScratchDir dir;
  dir.write("rec.bin", "");
  const RunResult r = runVantrix(dir, "rec.bin\n17, 1.0, 0, 24, F\n");
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  const SplitOutput out = split(r.out);
  EXPECT_EQ(out.before, (std::vector<std::string>{" --- VANTRIX ---", kBanner2}));
  ASSERT_GE(out.summary.size(), 6u);
  EXPECT_EQ(out.summary[4], " Total records read:       0, wanted type read:       0, output:       0");
  EXPECT_EQ(out.summary[5], " No of recs subadr 6,8,16,17,29:        0       0       0       0       0");
}

TEST(BusLogRun, GarbageStartListingAndCountsPerSubaddress) {
  // Wanted 29: the six subaddress-17 messages are counted but passed over. No sample is taken,
  // so every good record writes its date line.
  RecordingBuilder rec;
  rec.zeros(12);
  PcStamp t;
  rec.message(t, 6, {});
  rec.message(t, 8, timeMarkWords(0, 36000 * 16384));
  rec.message(t, 16, {1, 2, 3});
  NavWords nav;
  for (int i = 0; i < 6; ++i) rec.message(t, 17, nav.words());
  ScratchDir dir;
  rec.writeTo(dir.file("rec.bin"));
  const RunResult r = runVantrix(dir, "rec.bin\n29, 1.0, 0, 24, F\n");
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  const std::string date = " hdr date: 2008 10  9 firstday  9, wanted subadr: 29";
  std::vector<std::string> expected = {" --- VANTRIX ---", kBanner2,
                                       " *** rechdr not ok, irec= 12 , hdr= 0 0"};
  // rec is the number of the 4th message-header word: 12 garbage words, then per record 16 words
  // of headers and its payload.
  long long end = 12;
  auto record = [&](int sub, int len) {
    expected.push_back(date);
    expected.push_back(listingLine(end + 16, sub, len));
    end += 16 + len;
  };
  record(6, 0);
  record(8, 32);
  record(16, 3);
  for (int i = 0; i < 6; ++i) record(17, 32);
  const SplitOutput out = split(r.out);
  EXPECT_EQ(out.before, expected);
  ASSERT_GE(out.summary.size(), 6u);
  EXPECT_EQ(out.summary[4], " Total records read:       9, wanted type read:       0, output:       0");
  EXPECT_EQ(out.summary[5], " No of recs subadr 6,8,16,17,29:        1       1       1       6       0");
}

TEST(BusLogRun, LastHeaderRejectedGivesTheSummaryItsDay) {
  // The day of a rejected header is taken before the sync check; year and month stay those of
  // the last good header.
  RecordingBuilder rec;
  PcStamp good;
  rec.message(good, 6, {});
  PcStamp bad;
  bad.year = 2011;
  bad.month = 3;
  bad.day = 12;
  rec.recordHeader(bad, 0xA55A, 0x0000);
  ScratchDir dir;
  rec.writeTo(dir.file("rec.bin"));
  const RunResult r = runVantrix(dir, "rec.bin\n17, 1.0, 0, 24, F\n");
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  const SplitOutput out = split(r.out);
  ASSERT_GE(out.before.size(), 5u);
  EXPECT_EQ(out.before.back(), " *** rechdr not ok, irec= 28 , hdr= -23206 0");
  ASSERT_GE(out.summary.size(), 2u);
  EXPECT_EQ(out.summary[1], " Date: 2008 10 12");
}

}  // namespace
}  // namespace vantrix::testing
