// Two runs in one working directory: the first owns its output files for as long as it runs; a
// second one started meanwhile stops at once without changing anything, and the first run's files
// hold exactly what it would have written alone. Also when the two start together and race for
// the files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>

#include "support/RecordingBuilder.h"
#include "support/WholeRun.h"

namespace vantrix::testing {
namespace {

namespace fs = std::filesystem;

// 12000 rejected record headers (one console line of about 50 characters each: far more than
// the console's buffer and a pipe's together), then 50 navigation messages, each a line of
// "vantrix.coo" with outputInterval 0 and startTime -1.
void writeNoisyRecording(const ScratchDir& dir) {
  RecordingBuilder rec;
  PcStamp t;
  t.hour = 0;
  for (int i = 0; i < 12000; ++i) rec.recordHeader(t, 0xA55A, 0x0000);
  NavWords nav;
  for (int i = 0; i < 50; ++i) {
    nav.tag = static_cast<std::uint16_t>(i * 100);
    rec.message(t, 17, nav.words());
  }
  rec.writeTo(dir.file("rec.bin"));
}

std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot(const ScratchDir& dir) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    files[entry.path().filename().string()] = {dir.read(entry.path().filename().string()),
                                               fs::last_write_time(entry.path())};
  return files;
}

const char* const kDialog = "rec.bin\n17 0 -1 24 F\n";

TEST(ConcurrentRuns, SecondRunStopsWithoutChangingTheFirstRunsFiles) {
  ScratchDir alone;
  writeNoisyRecording(alone);
  const RunResult single = runVantrix(alone, kDialog);
  ASSERT_EQ(single.exitStatus, 0) << single.err;
  const std::string singleLines = alone.read("vantrix.coo");
  ASSERT_EQ(singleLines.size(), 50u * 84u);

  ScratchDir dir;
  writeNoisyRecording(dir);
  dir.write("vantrix.coo", std::string(100000, 'o'));  // an earlier, longer run's file

  // The first run writes its console into a pipe that is not read until the second run is over:
  // once its first block of console lines arrives, it is inside its record loop with its files
  // open, and it waits there.
  BackgroundRun first(dir, kDialog);
  ASSERT_TRUE(first.waitForConsole()) << "the first run wrote nothing";

  const auto before = snapshot(dir);
  const RunResult second = runVantrix(dir, kDialog);
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_EQ(second.err, "vantrix: vantrix.coo is in use by another run\n");
  EXPECT_EQ(second.out.find(" Total records read:"), std::string::npos) << second.out;
  EXPECT_TRUE(snapshot(dir) == before) << "the second run changed the working directory";

  const RunResult firstRun = first.finish();
  EXPECT_EQ(firstRun.exitStatus, 0) << firstRun.err;
  EXPECT_EQ(firstRun.out, single.out);
  EXPECT_EQ(dir.read("vantrix.coo"), singleLines);
}

// 5000 navigation messages (420000 bytes of "vantrix.coo" with outputInterval 0 and startTime
// -1, more than the file's buffer, so part of it reaches the file while the loop runs), then
// 12000 rejected record headers: the console's first block goes out only after the navigation
// messages, and a run whose console is not read waits in its loop after that.
void writeLongRecording(const ScratchDir& dir) {
  RecordingBuilder rec;
  PcStamp t;
  t.hour = 0;
  NavWords nav;
  for (int i = 0; i < 5000; ++i) {
    nav.tag = static_cast<std::uint16_t>(i * 100);
    rec.message(t, 17, nav.words());
  }
  for (int i = 0; i < 12000; ++i) rec.recordHeader(t, 0xA55A, 0x0000);
  rec.writeTo(dir.file("rec.bin"));
}

// Two runs start in a fresh folder and race for "vantrix.coo": the losing run opened the name
// while no file was there, and the winner then creates, locks and writes it before the loser goes
// on. The loser stops with its message and leaves the winner's file alone: the winner's file holds
// exactly what it would have held alone.
TEST(ConcurrentRuns, LosingRunOfARaceLeavesTheWinnersFileAlone) {
  ScratchDir alone;
  writeLongRecording(alone);
  const RunResult single = runVantrix(alone, kDialog);
  ASSERT_EQ(single.exitStatus, 0) << single.err;
  const std::string singleLines = alone.read("vantrix.coo");
  ASSERT_EQ(singleLines.size(), 5000u * 84u);

  ScratchDir dir;
  writeLongRecording(dir);
  const std::string hold = dir.ioPath() + "/hold";
  ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
  const char* asan = std::getenv("ASAN_OPTIONS");
  BackgroundRun loser(dir, kDialog,
                      {{"LD_PRELOAD", VANTRIX_OUTPUT_FILE_FAULTS},
                       {"VANTRIX_TEST_HOLD_OPEN", "vantrix.coo"},
                       {"VANTRIX_TEST_HOLD_FIFO", hold},
                       {"ASAN_OPTIONS", std::string("verify_asan_link_order=0:") + (asan ? asan : "")}});
  // Returns once the loser is held right after its open of "vantrix.coo".
  const int release = open(hold.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(release, 0);

  BackgroundRun winner(dir, kDialog);
  ASSERT_TRUE(winner.waitForConsole()) << "the winning run wrote nothing";
  ASSERT_GT(fs::file_size(dir.file("vantrix.coo")), 0u) << "the winning run has not written its file yet";
  close(release);  // the loser goes on
  const RunResult lost = loser.finish();
  EXPECT_EQ(lost.exitStatus, 1);
  EXPECT_EQ(lost.err, "vantrix: vantrix.coo is in use by another run\n");
  EXPECT_EQ(lost.out.find(" Total records read:"), std::string::npos) << lost.out;

  const RunResult won = winner.finish();
  EXPECT_EQ(won.exitStatus, 0) << won.err;
  EXPECT_EQ(won.out, single.out);
  const std::string lines = dir.read("vantrix.coo");
  EXPECT_EQ(lines.size(), singleLines.size());
  EXPECT_TRUE(lines == singleLines)
      << "the winner's file differs from its run alone, first at byte "
      << std::distance(
             lines.begin(),
             std::mismatch(lines.begin(), lines.end(), singleLines.begin(), singleLines.end()).first);
}

}  // namespace
}  // namespace vantrix::testing
