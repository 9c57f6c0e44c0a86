// Runs that stop early: bad console input (exit 2, before the banner, nothing created or
// changed), output that cannot be written (exit 1, a message naming the file and the reason, no
// summary after it), and a read of the recording that fails (the loop stops where the read
// failed, and the reader tells where and why).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "buslog/BusLogReader.h"
#include "output/RunOutputs.h"
#include "run/Run.h"
#include "run/RunFiles.h"
#include "state/RunState.h"
#include "support/RecordingBuilder.h"
#include "support/WholeRun.h"
#include "text/TextSink.h"

namespace vantrix::testing {
namespace {

namespace fs = std::filesystem;

struct FileState {
  std::string content;
  fs::file_time_type modified;
  friend bool operator==(const FileState&, const FileState&) = default;
};

// Every entry of the working directory with its content and modification time.
std::map<std::string, FileState> snapshot(const ScratchDir& dir) {
  std::map<std::string, FileState> files;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    files[name] = {entry.is_regular_file() ? dir.read(name) : "<not a file>",
                   fs::last_write_time(entry.path())};
  }
  return files;
}

// Navigation messages of subaddress 17, 6.4 ms apart in time tag (more than the 3.6 ms of the
// time-advance guard; the tag wraps and is unrolled), at PC time 00:00:00. With outputInterval 0
// and startTime -1 every message writes one 84-byte line to "vantrix.coo" (82 characters, CR LF).
void writeNavRecording(const ScratchDir& dir, int messages) {
  RecordingBuilder rec;
  PcStamp t;
  t.hour = 0;
  NavWords nav;
  for (int i = 0; i < messages; ++i) {
    nav.tag = static_cast<std::uint16_t>(i * 100);
    rec.message(t, 17, nav.words());
  }
  rec.writeTo(dir.file("rec.bin"));
}

bool hasSummary(const std::string& out) {
  return out.find(" Date: ") != std::string::npos || out.find(" Total records read:") != std::string::npos;
}

const std::string kBanner =
    " --- VANTRIX ---\n data output at: 0.00 sec, EGI file: rec.bin" + std::string(29, ' ') + "\n";

TEST(Failures, BadConsoleInputStopsBeforeTheBanner) {
  struct Case {
    std::string dialog;
    const char* messagePart;
  };
  const Case cases[] = {
      {"", "name"},
      {"\n", "no recording name"},
      {"   \n17 1.0 0 24 T\n", "no recording name"},
      // A NUL in the name line: nothing is opened under a shorter name than the one shown.
      {std::string("new.bin\0junk\n17 1.0 0 24 T\n", 27), "NUL"},
      {std::string("\0new.bin\n17 1.0 0 24 T\n", 23), "NUL"},
      {"new.bin", "subaddress"},  // the name line, then the input ends
      {"new.bin\n", "subaddress"},
      {"new.bin\n17 1.0 0\n", "stop time"},
      {"new.bin\n17 1.0 0 24\n", "velocity flag"},
      {"new.bin\n17 1.0 0 24", "velocity flag"},
      {"new.bin\r\n17\r\n1.0\r\n0\r\n24\r\n", "velocity flag"},
      {"new.bin\n17.0 1.0 0 24 T\n", "17.0"},
      {"new.bin\nabc 1.0 0 24 T\n", "abc"},
      {"new.bin\n128 1.0 0 24 T\n", "128"},
      {"new.bin\n-129 1.0 0 24 T\n", "-129"},
      {"new.bin\n17 fast 0 24 T\n", "fast"},
      {"new.bin\n17 1.0 noon 24 T\n", "noon"},
      {"new.bin\n17 1.0 0 24h T\n", "24h"},
      {"new.bin\n17 1.0 0 24 X\n", "X"},
      {"new.bin\n17 1.0 0 24 .yes.\n", ".yes."},
      {"new.bin\n17 1.0 0 24 1\n", "velocity flag"},
  };
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    ScratchDir dir;
    // Old output files that a run would write or cut; the named recording does not exist.
    for (const char* name : {"vantrix.coo", "vantrix.vel"}) {
      dir.write(name, std::string("old ") + name + "\r\n");
      fs::last_write_time(dir.file(name), past);
    }
    const auto before = snapshot(dir);
    const RunResult r = runVantrix(dir, c.dialog);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.messagePart), std::string::npos) << r.err;
    EXPECT_TRUE(snapshot(dir) == before) << "the working directory changed";
  }
}

TEST(Failures, BadConsoleInputWithStandardOutputFull) {
  ScratchDir dir;
  const RunResult r = runVantrix(dir, "new.bin\n17 1.0 0 24 X\n", "", "/dev/full");
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_NE(r.err.find("\"X\""), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The signals a failed write can raise take their default action (killing the run without a
// word) unless the program itself ignores them; a test never relies on its own dispositions.
void defaultSignalActions() {
  std::signal(SIGPIPE, SIG_DFL);
  std::signal(SIGXFSZ, SIG_DFL);
}

// A file-size limit stops the writes to "vantrix.coo" with EFBIG, whether SIGXFSZ was ignored by
// the caller or not; the console lines stay far below the limit. 100 lines (8400 bytes) fail when
// the file's last lines are handed over at the end of the loop, 4000 lines (336000 bytes) while
// the loop runs. The file is cut after the last whole line that reached it.
TEST(Failures, OutputFileBeyondTheFileSizeLimit) {
  defaultSignalActions();
  struct Case {
    int messages;
    int limitBlocks;  // of 512 bytes (the POSIX shell's unit)
  };
  for (const char* signalSetting : {"trap '' XFSZ;", ""}) {
    for (const Case c : {Case{100, 8}, Case{4000, 64}}) {
      SCOPED_TRACE(std::string(signalSetting) + " " + std::to_string(c.messages));
      ScratchDir dir;
      writeNavRecording(dir, c.messages);
      const RunResult r =
          runVantrix(dir, "rec.bin\n17 0 -1 24 F\n",
                     signalSetting + std::string(" ulimit -f ") + std::to_string(c.limitBlocks) + ";");
      EXPECT_EQ(r.exitStatus, 1);
      EXPECT_NE(r.err.find("cannot write vantrix.coo: " + std::string(std::strerror(EFBIG))),
                std::string::npos)
          << r.err;
      // The console lines written before the failure are there; no summary follows them.
      EXPECT_EQ(r.out.substr(0, kBanner.size()), kBanner);
      EXPECT_FALSE(hasSummary(r.out)) << r.out;
      const std::size_t kept = dir.read("vantrix.coo").size();
      EXPECT_EQ(kept, static_cast<std::size_t>(c.limitBlocks) * 512u / 84u * 84u);
    }
  }
}

// Standard output into a pipe whose reader is gone (`| head -1`) is a failed write like any other:
// exit status 1 and a message, not a silent death. 12000 rejected record headers make about 600 KB
// of console lines, far more than the pipe and the console buffer hold.
TEST(Failures, StandardOutputIntoAClosedPipe) {
  defaultSignalActions();
  ScratchDir dir;
  RecordingBuilder rec;
  for (int i = 0; i < 12000; ++i) rec.recordHeader(PcStamp{}, 0xA55A, 0x0000);
  rec.writeTo(dir.file("rec.bin"));
  const RunResult r = runShell(dir, "rec.bin\n17 0 -1 24 F\n",
                               "(\"$VANTRIX\" <\"$DIALOG\"; echo $? >../status) | head -1 >../first");
  EXPECT_EQ(dir.read("../status"), "1\n");
  EXPECT_EQ(dir.read("../first"), " --- VANTRIX ---\n");
  EXPECT_EQ(r.err, "vantrix: cannot write standard output: " + std::string(std::strerror(EPIPE)) + "\n");
}

// Standard output and standard error closed: the program opens /dev/null in their place, so
// neither the recording nor an output file takes their descriptors. Standard input closed: the
// dialog reads an empty input.
TEST(Failures, ClosedStandardDescriptors) {
  {
    ScratchDir dir;
    writeNavRecording(dir, 3);
    const std::string recording = dir.read("rec.bin");
    const RunResult r = runShell(dir, "rec.bin\n17 0 -1 24 F\n", "\"$VANTRIX\" <\"$DIALOG\" >&- 2>&-");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(dir.read("vantrix.coo").size(), 3u * 84u);
    EXPECT_EQ(dir.read("vantrix.coo").find("vantrix:"), std::string::npos);
    EXPECT_EQ(dir.read("rec.bin"), recording);
  }
  {
    ScratchDir dir;
    const RunResult r = runShell(dir, "rec.bin\n17 0 -1 24 F\n", "\"$VANTRIX\" <&-");
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("the input ended before the recording's name"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

// Endless input without a line end holds no more than a value's worth of it in memory: a NUL in
// the name line, or a value that grows past its limit, ends the dialog at once, with a short
// message. The run's address space is limited (with AddressSanitizer or ThreadSanitizer, which
// reserve far more address space than any limit would allow, its resident size).
TEST(Failures, EndlessInputUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit = "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=256\";";
#elif defined(__SANITIZE_THREAD__)
  const std::string limit = "export TSAN_OPTIONS=\"${TSAN_OPTIONS:+$TSAN_OPTIONS:}hard_rss_limit_mb=256\";";
#else
  const std::string limit = "ulimit -v 262144;";
#endif
  defaultSignalActions();
  struct Case {
    const char* input;  // a shell command that writes the program's standard input
    const char* messagePart;
  };
  const Case cases[] = {
      {"cat /dev/zero", "the recording's name line holds a NUL byte"},
      {"{ echo rec.bin; cat /dev/zero; }", "the subaddress is longer than 512 characters: \"\\x00\\x00"},
      {"{ echo rec.bin; echo 17; tr '\\0' 7 </dev/zero; }",
       "the output interval is longer than 512 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ScratchDir dir;
    const RunResult r =
        runShell(dir, "", std::string(c.input) + " | (" + limit + " timeout 60 \"$VANTRIX\")");
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find(c.messagePart), std::string::npos) << r.err.substr(0, 300);
    EXPECT_LT(r.err.size(), 200u);
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

// Memory that runs out (an address-space limit far below what the run needs, raised step by step)
// is a message, never a crash: at every limit the run either ends as it does without a limit, or
// ends with "out of memory" and exit 1, a beginning of its console on standard output and each
// output file holding its old content or a beginning of this run's lines, cut after a whole line.
// Below some limit the process cannot even start (the loader cannot map the libraries, or the
// C++ runtime cannot set up its reserve for exceptions): such limits must all lie below those at
// which the run starts. Both ways of walking the recording are tried: on the main thread, and in
// chunks on worker threads (which need room for their stacks, so memory runs out in more places).
// AddressSanitizer and ThreadSanitizer need far more address space than any such limit allows and
// end the run on a failed allocation themselves.
TEST(Failures, OutOfMemoryIsAMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's run ends on a failed allocation itself";
#endif
  const std::string dialog = "rec.bin\n17 0 -1 24 T\n";
  const char* const files[] = {"vantrix.coo", "vantrix.vel", "test.vel"};
  ScratchDir unlimited;
  writeNavRecording(unlimited, 200);
  const RunResult full = runVantrix(unlimited, dialog);
  ASSERT_EQ(full.exitStatus, 0) << full.err;

  struct Route {
    const char* environment;
    int stepKiB;
    int highestKiB;  // or until four limits have let the run complete
  };
  const Route routes[] = {
      {"VANTRIX_THREADS=1", 64, 262144},
      {"VANTRIX_THREADS=4 VANTRIX_CHUNK_WORDS=2048", 128, 49152},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.environment);
    ScratchDir dir;
    writeNavRecording(dir, 200);
    int started = 0, outOfMemory = 0, withConsole = 0, complete = 0;
    int highestNotStarted = 0, lowestStarted = 0;
    for (int limitKiB = 2048; limitKiB <= route.highestKiB && (route.highestKiB < 262144 || complete < 4);
         limitKiB += route.stepKiB) {
      SCOPED_TRACE("ulimit -v " + std::to_string(limitKiB));
      for (const char* name : files) dir.write(name, "old\r\n");
      const RunResult r = runVantrix(
          dir, dialog, "ulimit -v " + std::to_string(limitKiB) + "; export " + route.environment + ";");
      // Not started: the loader could not map a shared library (127), or the kernel could not
      // map the program's own image and killed the half-made process at exec (SIGSEGV before a
      // byte of output). Either must happen only below every limit at which the run started.
      const bool notLoaded = r.exitStatus == 127 && r.err.find("vantrix: ") != 0;
      const bool notMapped =
          r.exitStatus == 128 + SIGSEGV && r.out.empty() && r.err.find("vantrix") == std::string::npos;
      if (notLoaded || notMapped ||
          r.err.find("terminate called without an active exception") != std::string::npos) {
        highestNotStarted = limitKiB;
        continue;
      }
      if (started++ == 0) lowestStarted = limitKiB;
      if (r.exitStatus == 0) {
        ++complete;
        EXPECT_EQ(r.out, full.out);
        for (const char* name : files) EXPECT_TRUE(dir.read(name) == unlimited.read(name)) << name;
        continue;
      }
      ++outOfMemory;
      EXPECT_EQ(r.exitStatus, 1);
      EXPECT_EQ(r.err, "vantrix: out of memory\n");
      EXPECT_EQ(full.out.compare(0, r.out.size(), r.out), 0) << r.out;
      if (!r.out.empty()) ++withConsole;
      for (const char* name : files) {
        const std::string content = dir.read(name);
        const std::string all = unlimited.read(name);
        EXPECT_TRUE(content == "old\r\n" ||
                    (content.size() <= all.size() && all.compare(0, content.size(), content) == 0 &&
                     (content.empty() || content.back() == '\n')))
            << name << ": " << content.size() << " bytes";
      }
    }
    EXPECT_LT(highestNotStarted, lowestStarted);
    EXPECT_GT(outOfMemory, 0);
    EXPECT_GT(withConsole, 0) << "no limit let the run write its banner before memory ran out";
    EXPECT_GE(complete, 4);
  }
}

// Standard output that cannot be written (a full device): the summary is the last write, the
// output files are complete by then.
TEST(Failures, StandardOutputFull) {
  ScratchDir dir;
  writeNavRecording(dir, 3);
  const RunResult r = runVantrix(dir, "rec.bin\n17 0 -1 24 F\n", "", "/dev/full");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("standard output"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(std::strerror(ENOSPC)), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("vantrix.coo"), std::string::npos) << r.err;
  EXPECT_EQ(dir.read("vantrix.coo").size(), 3u * 84u);
}

// A recording that cannot be opened while standard output is full: the message still names the
// recording.
TEST(Failures, RecordingCannotBeOpenedWithStandardOutputFull) {
  ScratchDir dir;
  fs::create_directory(dir.file("recdir"));
  const RunResult r = runVantrix(dir, "recdir\n17 1.0 0 24 T\n", "", "/dev/full");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("recdir"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(std::strerror(EISDIR)), std::string::npos) << r.err;
}

// A read of the recording that fails stops the loop where a recording ending there would stop
// it, and the reader reports the byte and the reason. The failing stream delivers the first
// `good` bytes and then reports a read error.
struct FailingRecording {
  std::vector<std::uint8_t> bytes;
  std::size_t good = 0;
  std::size_t position = 0;

  static ssize_t read(void* cookie, char* buffer, std::size_t size) {
    auto* self = static_cast<FailingRecording*>(cookie);
    if (self->position >= self->good) {
      errno = EIO;
      return -1;
    }
    const std::size_t n = std::min(size, self->good - self->position);
    std::memcpy(buffer, self->bytes.data() + self->position, n);
    self->position += n;
    return static_cast<ssize_t>(n);
  }
  static int seek(void* cookie, off64_t* offset, int whence) {
    auto* self = static_cast<FailingRecording*>(cookie);
    if (whence != SEEK_SET || *offset < 0) return -1;
    self->position = static_cast<std::size_t>(*offset);
    return 0;
  }
};

struct LoopResult {
  std::string console;  // the record loop's lines
  std::optional<BusLogReader::ReadFailure> failure;
};

// The console text of a whole record loop over `file`, and the reader's failure.
LoopResult loopOver(std::FILE* file) {
  RunParameters p;
  p.wantedSubaddress = 17;
  p.startTime = -1.0;
  p.stopTime = 24.0;
  RunState run(p);
  TextSink console = TextSink::memory(TextSink::LineEnd::Lf);
  TextSink coordinates = TextSink::memory(TextSink::LineEnd::CrLf);
  RunOutputs out{console, coordinates, nullptr, nullptr};
  BusLogReader reader(file);
  runRecordLoop(run, reader, out);
  return {console.text(), reader.readFailure()};
}

TEST(Failures, ReadFailureStopsTheLoopWhereTheReadFailed) {
  RecordingBuilder rec;
  PcStamp t;
  t.hour = 0;
  NavWords nav;
  for (int i = 0; i < 4; ++i) {
    nav.tag = static_cast<std::uint16_t>(i * 100);
    rec.message(t, 17, nav.words());
  }
  // Each message is 48 words (96 bytes). Fail inside the third message's payload (also half way
  // into a word, which is then not read), inside the fourth message's record header, and before
  // the first.
  for (const std::size_t good :
       {std::size_t{2 * 96 + 40}, std::size_t{2 * 96 + 41}, std::size_t{3 * 96 + 10}, std::size_t{0}}) {
    SCOPED_TRACE(good);
    FailingRecording failing{rec.data(), good};
    cookie_io_functions_t io{};
    io.read = &FailingRecording::read;
    io.seek = &FailingRecording::seek;
    std::FILE* f = fopencookie(&failing, "rb", io);
    ASSERT_NE(f, nullptr);
    const LoopResult failed = loopOver(f);
    std::fclose(f);

    std::FILE* cut = std::tmpfile();
    ASSERT_NE(cut, nullptr);
    std::fwrite(rec.data().data(), 1, good / 2 * 2, cut);
    std::fflush(cut);
    const LoopResult ended = loopOver(cut);
    std::fclose(cut);

    EXPECT_EQ(failed.console, ended.console);
    EXPECT_FALSE(ended.failure.has_value());
    ASSERT_TRUE(failed.failure.has_value());
    EXPECT_EQ(failed.failure->error, EIO);
    EXPECT_EQ(failed.failure->byte, static_cast<std::int64_t>(good));
  }
}

// A recording stream that cannot be read at all (open for appending only) fails at byte 0,
// although the file holds whole records.
TEST(Failures, UnreadableStreamFailsAtItsFirstByte) {
  ScratchDir dir;
  writeNavRecording(dir, 2);
  std::FILE* writeOnly = std::fopen(dir.file("rec.bin").c_str(), "ab");
  ASSERT_NE(writeOnly, nullptr);
  const LoopResult result = loopOver(writeOnly);
  std::fclose(writeOnly);
  EXPECT_EQ(result.console, "");
  ASSERT_TRUE(result.failure.has_value());
  EXPECT_EQ(result.failure->error, EBADF);
  EXPECT_EQ(result.failure->byte, 0);
}

}  // namespace
}  // namespace vantrix::testing
