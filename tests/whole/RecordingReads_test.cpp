// How the recording is read, on the real binary: a recording that is a pipe or a FIFO is read as
// it comes and gives the run of the plain file; a read that fails part-way is not the end of the
// recording (exit 1, a message with the byte, the lines written before it, no summary).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/WholeRun.h"

namespace vantrix::testing {
namespace {

const std::string kValues = "17, 1.0, 0, 999, T\n";
const char* const kOutputFiles[] = {"vantrix.coo", "vantrix.vel", "test.vel"};

// A synthetic flight of realistic traffic, 3 MiB: three read blocks and a part of one.
void writeFlight(const ScratchDir& dir, const std::string& name) {
  const std::string command = std::string("'") + VANTRIX_SYNTH_BINARY + "' --size 3MiB --seed 5 -o '" +
                              dir.file(name) + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// Standard output and error, exit status and the three files of two runs are the same.
void expectSameRun(const ScratchDir& a, const RunResult& ra, const ScratchDir& b, const RunResult& rb) {
  EXPECT_EQ(ra.exitStatus, rb.exitStatus);
  EXPECT_EQ(ra.out, rb.out);
  EXPECT_EQ(ra.err, rb.err);
  for (const char* name : kOutputFiles) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(a.exists(name) && b.exists(name));
    EXPECT_EQ(a.read(name), b.read(name));
  }
}

// The console of a run up to its summary (which begins with an empty line and " Date:").
std::string beforeSummary(const std::string& out) {
  const std::size_t at = out.find("\n Date: ");
  return at == std::string::npos ? out : out.substr(0, at);
}

TEST(RecordingReads, PipeAndFifoGiveTheRunOfThePlainFile) {
  ScratchDir plain;
  writeFlight(plain, "rec.bus");
  // The same name in every run, so that the banners agree: descriptor 3, or a FIFO named rec.bus.
  const std::string dialog = "/dev/fd/3\n" + kValues;
  const RunResult fromFile = runVantrix(plain, dialog, "exec 3< rec.bus;");
  ASSERT_EQ(fromFile.exitStatus, 0) << fromFile.err;
  ASSERT_NE(fromFile.out.find(" Total records read:"), std::string::npos);

  // A gzip'd recording through process substitution.
  ScratchDir gzipped;
  ASSERT_EQ(
      std::system(("gzip -c '" + plain.file("rec.bus") + "' > '" + gzipped.file("rec.bus.gz") + "'").c_str()),
      0);
  const RunResult fromPipe = runVantrix(gzipped, dialog, "bash -c 'exec \"$0\" 3< <(zcat rec.bus.gz)'");
  expectSameRun(gzipped, fromPipe, plain, fromFile);

  // A FIFO with a writer, against the plain file of the same name.
  const RunResult byName = runVantrix(plain, "rec.bus\n" + kValues);
  ScratchDir fifo;
  ASSERT_EQ(mkfifo(fifo.file("rec.bus").c_str(), 0600), 0);
  const RunResult fromFifo = runVantrix(fifo, "rec.bus\n" + kValues,
                                        "(timeout 60 cat '" + plain.file("rec.bus") + "' > rec.bus &);");
  expectSameRun(fifo, fromFifo, plain, byName);
}

// The preloaded library that stands for a failing disk and a system that cannot start threads.
std::string preloaded(const std::string& settings) {
  return "LD_PRELOAD='" VANTRIX_FAILING_READS "' " + settings +
         " ASAN_OPTIONS=\"verify_asan_link_order=0:$ASAN_OPTIONS\"";
}

// A system that cannot start the helper thread: the blocks are read on the main thread, and the
// run is the same.
TEST(RecordingReads, RunWithoutTheHelperThreadIsTheSame) {
  ScratchDir ahead, here;
  writeFlight(ahead, "rec.bus");
  writeFlight(here, "rec.bus");
  const RunResult withThread = runVantrix(ahead, "rec.bus\n" + kValues);
  const RunResult without = runVantrix(here, "rec.bus\n" + kValues, preloaded("VANTRIX_TEST_NO_THREADS=1"));
  ASSERT_EQ(withThread.exitStatus, 0) << withThread.err;
  expectSameRun(here, without, ahead, withThread);
}

// A read of the recording that fails at byte N (the preloaded library stands for the failing
// disk): the run is that on the recording's first N bytes (less a half word) up to its summary,
// then the message and exit 1. Old lines in the output files are cut behind the run's lines.
TEST(RecordingReads, ReadFailurePartWayEndsTheRunWithAMessage) {
  enum class Path { HelperThread, MainThread, Pipe };  // who reads the failing file, and what it is
  struct Case {
    std::int64_t failAt;  // negative: counted from the end of the recording
    Path path;
  };
  const Case cases[] = {
      {0, Path::HelperThread},                   // the first read
      {100001, Path::HelperThread},              // inside the first block, inside a word
      {1 << 20, Path::HelperThread},             // the first block whole, the second fails at once
      {(1 << 20) + 777777, Path::HelperThread},  // inside the second block
      {-10, Path::HelperThread},                 // the last block, ten bytes before the end
      {(1 << 20) + 777777, Path::MainThread},    // no helper thread
      {70001, Path::Pipe},                       // pipes deliver in pieces: inside one of them
      {(2 << 20) + 5000, Path::Pipe},
  };
  ScratchDir source;
  writeFlight(source, "rec.bus");
  const std::string recording = source.read("rec.bus");
  const std::string oldLines = [] {
    std::string s;
    for (int i = 0; i < 20000; ++i) s += "an old line of an earlier run\r\n";
    return s;
  }();
  for (const Case& c : cases) {
    const std::int64_t failAt =
        c.failAt >= 0 ? c.failAt : static_cast<std::int64_t>(recording.size()) + c.failAt;
    const bool pipe = c.path == Path::Pipe;
    SCOPED_TRACE("failing at byte " + std::to_string(failAt) + ", path " +
                 std::to_string(static_cast<int>(c.path)));
    // What the run would be on the bytes before the failure; the half word before it is not read.
    ScratchDir cut, failing;
    cut.write("rec.bus", recording.substr(0, static_cast<std::size_t>(failAt & ~std::int64_t{1})));
    failing.write("rec.bus", recording);
    for (const char* name : kOutputFiles) {
      cut.write(name, oldLines);
      failing.write(name, oldLines);
    }
    const std::string name = pipe ? "/dev/fd/3" : "rec.bus";
    const std::string dialog = name + "\n" + kValues;
    const std::string shim =
        preloaded("VANTRIX_TEST_FAILING_FILE=" + name + " VANTRIX_TEST_FAIL_AT=" + std::to_string(failAt) +
                  (c.path == Path::MainThread ? " VANTRIX_TEST_NO_THREADS=1" : ""));
    const RunResult expected = runVantrix(cut, dialog, pipe ? "exec 3< rec.bus;" : "");
    const RunResult r = runVantrix(
        failing, dialog, pipe ? "bash -c 'exec 3< <(cat rec.bus); " + shim + " exec \"$0\"'" : shim);
    ASSERT_EQ(expected.exitStatus, 0) << expected.err;
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "vantrix: cannot read recording '" + name + "' at byte " + std::to_string(failAt) +
                         ": Input/output error\n");
    EXPECT_EQ(r.out, beforeSummary(expected.out));
    for (const char* file : kOutputFiles) {
      SCOPED_TRACE(file);
      EXPECT_EQ(failing.read(file), cut.read(file));
    }
  }
}

}  // namespace
}  // namespace vantrix::testing
