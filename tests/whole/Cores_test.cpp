// Whole runs of the real program on several cores (VANTRIX_THREADS, with chunks small enough that
// a small recording has hundreds of chunk edges) against the same runs on one thread: standard
// output and error, exit status and the three files, on damaged recordings, with every dialog
// shape, a read that fails part-way, an output file that cannot grow, and old files to cut; and
// the files written at their places by other threads, with the file-size limit met in every kind
// of place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/WholeRun.h"

namespace vantrix::testing {
namespace {

const char* const kOutputFiles[] = {"vantrix.coo", "vantrix.vel", "test.vel"};

void synth(const ScratchDir& dir, const std::string& options) {
  const std::string command = std::string("'") + VANTRIX_SYNTH_BINARY + "' " + options + " -o '" +
                              dir.file("rec.bus") + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The preloaded library that stands for a failing disk.
std::string failingReadsFrom(long long byte) {
  return "LD_PRELOAD='" VANTRIX_FAILING_READS "' VANTRIX_TEST_FAILING_FILE=rec.bus VANTRIX_TEST_FAIL_AT=" +
         std::to_string(byte) + " ASAN_OPTIONS=\"verify_asan_link_order=0:$ASAN_OPTIONS\"";
}

struct Setting {
  const char* name;
  const char* synthOptions;
  const char* dialog;
  int exitStatus = 0;
  std::string prefix = "";        // shell words before the command
  std::string stdoutTarget = "";  // a file in the run's folder instead of the captured output
};

// The setting run on one thread and on `threads` threads in small chunks, over old longer files.
void expectSameOnCores(const Setting& s, int threads) {
  SCOPED_TRACE(std::string(s.name) + ", threads " + std::to_string(threads));
  ScratchDir one, many;
  synth(one, s.synthOptions);
  synth(many, s.synthOptions);
  // Old, longer output files: each run cuts them after its own lines.
  for (const char* name : kOutputFiles) {
    one.write(name, std::string(3000000, 'x'));
    many.write(name, std::string(3000000, 'x'));
  }
  const std::string dialog = std::string("rec.bus\n") + s.dialog + "\n";
  const RunResult a = runVantrix(one, dialog, s.prefix + " VANTRIX_THREADS=1", s.stdoutTarget);
  const RunResult b = runVantrix(
      many, dialog, s.prefix + " VANTRIX_THREADS=" + std::to_string(threads) + " VANTRIX_CHUNK_WORDS=1999",
      s.stdoutTarget);
  EXPECT_EQ(a.exitStatus, s.exitStatus) << a.err;
  EXPECT_EQ(a.exitStatus, b.exitStatus);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.err, b.err);
  for (const char* name : kOutputFiles) EXPECT_EQ(one.read(name), many.read(name)) << name;
}

TEST(Cores, SameRunAsOnOneThread) {
  const std::string kDamaged =
      "--duration 900 --seed 7 --garbage 97 --stray-sync 101 --zero-count 103 --over32-count 203 "
      "--big-count 503 --gps-outage 300:40 --nav-dropout 500:10 --truncate-last --odd-length";
  const Setting kSettings[] = {
      {"damaged, every sample", kDamaged.c_str(), "17, 0, 0, 99, T"},
      {"damaged, 1 s, subaddress 29", kDamaged.c_str(), "29 1.0 9.5 99 T"},
      {"damaged, positions only, a repeat", kDamaged.c_str(), "17, 2*0.5, 99, F"},
      {"damaged, empty values", kDamaged.c_str(), "17, , , 99, T"},
      {"damaged, list ended early", kDamaged.c_str(), "17, 0.2 /"},
      {"stop time in the middle of the recording", "--duration 900 --seed 3", "17 0 0 9.6 T"},
      {"midnight and a month end", "--duration 900 --seed 4 --midnight-at 400 --start-date 2024-05-31",
       "17 1 0 99 T"},
      {"a subaddress no decoder takes", kDamaged.c_str(), "6 0 0 99 T"},
      {"time marks wanted", kDamaged.c_str(), "8 0 0 99 T"},
      {"a read failure part-way", "--duration 900 --seed 3", "17 0 0 99 T", 1, failingReadsFrom(1234567)},
      {"a read failure inside a word", kDamaged.c_str(), "17 0 0 99 T", 1, failingReadsFrom(777777)},
      {"vantrix.coo beyond the file-size limit", "--duration 900 --seed 3", "17 0 0 99 T", 1,
       "trap '' XFSZ; ulimit -f 900;"},
      // At 1 s most samples are taken in batches: each of these ends one part-way.
      {"1 s, stop time in the middle of the recording", "--duration 900 --seed 3", "17 1 0 9.6 T"},
      {"1 s, a read failure part-way", "--duration 900 --seed 3", "17 1 0 99 T", 1,
       failingReadsFrom(1234567)},
      {"1 s, vantrix.coo beyond the file-size limit", "--duration 900 --seed 3", "17 1 0 99 T", 1,
       "trap '' XFSZ; ulimit -f 40;"},
  };
  for (const Setting& s : kSettings) expectSameOnCores(s, 4);
}

// The lines of the three files are written at their places by other threads, in units of as many
// lines as a file's buffer holds (3120, 3084 and 3855 lines). A run of 900 s at interval 0 has
// 44999 lines a file; the file-size limit (in KiB) falls where each way of failing is met: in a
// file's first unit before any other file has handed one over, in a later unit while the other
// files' next units are on their way, exactly at a line's end, in the coordinates file alone, in
// the last lines that only the end of the run writes, with the console writing in between, and
// standard output going to one of the files (which keeps the lines on one thread).
TEST(Cores, FilesWrittenAtTheirPlacesEndAsOnOneThread) {
  const std::string kLimit = "trap '' XFSZ; ulimit -f ";
  const std::string kDamaged =
      "--duration 900 --seed 7 --garbage 97 --stray-sync 101 --zero-count 103 --over32-count 203";
  const Setting kSettings[] = {
      {"every file whole", "--duration 900 --seed 3", "17 0 0 99 T"},
      {"averaged, from a start time on", "--duration 900 --seed 3", "17 0.05 9.55 99 T"},
      {"vantrix.vel fails in its first unit", "--duration 900 --seed 3", "17 0 0 99 T", 1, kLimit + "100;"},
      {"vantrix.vel fails at a line's end", "--duration 900 --seed 3", "17 0 0 99 T", 1, kLimit + "85;"},
      {"vantrix.vel fails in a later unit", "--duration 900 --seed 3", "17 0 0 99 T", 1, kLimit + "2000;"},
      {"vantrix.coo alone fails", "--duration 900 --seed 3", "17 0 0 99 F", 1, kLimit + "1000;"},
      {"the last lines fail", "--duration 900 --seed 3", "17 0 0 99 T", 1, kLimit + "3700;"},
      {"console lines between", kDamaged.c_str(), "17 0 0 99 T", 1, kLimit + "1500;"},
      {"standard output into vantrix.coo", "--duration 900 --seed 3", "17 0 0 99 T", 0, "", "vantrix.coo"},
  };
  for (const Setting& s : kSettings)
    for (const int threads : {2, 4}) expectSameOnCores(s, threads);
}

}  // namespace
}  // namespace vantrix::testing
