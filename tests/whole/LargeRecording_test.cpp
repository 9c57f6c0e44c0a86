// A recording of more than 4 GiB: words past 2^31 are numbered, read and reported like any
// other. The file is sparse: a hole of zeros (no disk space) up to just below the 4 GiB mark,
// then real records across it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/RecordingBuilder.h"
#include "support/WholeRun.h"

namespace vantrix::testing {
namespace {

// Where the big file goes: a memory file system when there is one (reading a hole there costs
// no page allocation, so the 4 GiB scan takes well under a second), else the scratch directory.
class BigFileDir {
 public:
  explicit BigFileDir(const ScratchDir& fallback) {
    std::string pattern = "/dev/shm/vantrix-large-XXXXXX";
    if (std::filesystem::is_directory("/dev/shm") && mkdtemp(pattern.data()) != nullptr) {
      own_ = pattern;
      path_ = pattern;
    } else {
      path_ = fallback.path();
    }
  }
  ~BigFileDir() {
    std::error_code ec;
    if (!own_.empty()) std::filesystem::remove_all(own_, ec);
  }
  BigFileDir(const BigFileDir&) = delete;
  BigFileDir& operator=(const BigFileDir&) = delete;

  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string own_;
  std::string path_;
};

TEST(LargeRecording, RecordsBeyondFourGibAreDecodedAndCounted) {
  // Two navigation messages (48 words each: 12 header, 4 message header, 32 payload) at PC time
  // 00:00:00, tags 0 and 3125, then a record header with bad sync words (0x1234, 0x5678).
  RecordingBuilder tail;
  PcStamp t;
  t.hour = 0;
  NavWords nav;
  for (std::uint16_t tag : {std::uint16_t{0}, std::uint16_t{3125}}) {
    nav.tag = tag;
    tail.message(t, 17, nav.words());
  }
  tail.littleEndian(0x1234).littleEndian(0x5678).zeros(10);

  // The first record starts 40 bytes below 2^32: byte offset 2^32 - 40 is word
  // (2^32 - 40)/2 + 1 = 2147483629. Its payload runs across word 2^31 (byte 2^32 - 2) and the
  // 4 GiB mark; the second record lies wholly beyond it.
  const std::uint64_t start = (std::uint64_t{1} << 32) - 40;
  ScratchDir dir;
  const BigFileDir bigDir(dir);
  const std::string recording = bigDir.file("big.bin");
  {
    std::ofstream out(recording, std::ios::binary | std::ios::trunc);
    out.seekp(static_cast<std::streamoff>(start));
    out.write(reinterpret_cast<const char*>(tail.data().data()),
              static_cast<std::streamsize>(tail.data().size()));
    ASSERT_TRUE(out.good());
  }

  const RunResult r = runVantrix(dir, recording + "\n17 0 -1 24 F\n");
  ASSERT_EQ(r.exitStatus, 0) << r.err;

  // Words 1-12 are zeros: rejected with irec=12; the scan then crosses the hole to the sync word
  // at word 2147483629.
  EXPECT_NE(r.out.find("\n *** rechdr not ok, irec= 12 , hdr= 0 0\n"), std::string::npos) << r.out;
  // The listing's rec field (I8) cannot hold a ten-digit word number: 2147483644 (the first
  // message's 4th header word) and 2147483692 show as eight stars.
  const std::string listing = " hdr       0 dat       0 time   0  0  0.  0 sub R 17 len 32 rec ********\n";
  const auto firstListing = r.out.find(listing);
  ASSERT_NE(firstListing, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(listing, firstListing + 1), std::string::npos) << r.out;
  // The bad header after the two records: its 12th word is 2147483629 + 96 + 11; its sync words
  // read as 4660 and 22136.
  EXPECT_NE(r.out.find("\n *** rechdr not ok, irec= 2147483736 , hdr= 4660 22136\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" Total records read:       2, wanted type read:       2, output:       2\n"
                       " No of recs subadr 6,8,16,17,29:        0       0       0       2       0\n"),
            std::string::npos)
      << r.out;
  // outputInterval 0, startTime -1: each sample writes its line; thr is 0 and
  // 3125 * 2.097152/32767 / 3600 h = 0.0000556 h, everything else zero.
  const std::string rest = "   0.0000000    0.0000000      0.0   0.000   0.000    0.000        0.00\r\n";
  EXPECT_EQ(dir.read("vantrix.coo"), "  0.0000000" + rest + "  0.0000556" + rest);
}

}  // namespace
}  // namespace vantrix::testing
