// Runs on a terminal (a pseudo-terminal the test opens): console lines show as they are made, and
// a long run keeps a progress line on standard error, erased at the end; nothing of it when
// standard error is a file or the recording is small.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/RecordingBuilder.h"
#include "support/WholeRun.h"

namespace vantrix::testing {
namespace {

namespace fs = std::filesystem;

struct TerminalRun {
  std::string screen;             // everything the terminal received
  bool seenWhileRunning = false;  // `waitFor` arrived while the run was still going
  int exitStatus = -1;            // -1 when the run was stopped
};

// Runs vantrix in `dir` with standard output (and standard error, unless `stderrToFile`, which
// puts it in the file "stderr" beside `dir`) on a new terminal of 120 columns. With `waitFor`, the
// run is stopped as soon as that text has arrived; otherwise it runs to its end. At most
// `timeout`.
TerminalRun runOnTerminal(const ScratchDir& dir, const std::string& dialog, bool stderrToFile,
                          const std::string& waitFor = "",
                          std::chrono::seconds timeout = std::chrono::seconds(60)) {
  dir.write("../dialog", dialog);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 120;
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child == 0) {
    const int in = open((dir.ioPath() + "/dialog").c_str(), O_RDONLY);
    if (in < 0 || chdir(dir.path().c_str()) != 0) _exit(127);
    dup2(in, 0);
    if (stderrToFile) {
      const int err = open((dir.ioPath() + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err < 0) _exit(127);
      dup2(err, 2);
    }
    execl(VANTRIX_BINARY, VANTRIX_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  TerminalRun run;
  if (child < 0) return run;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool stop = false;
  while (!stop && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;  // the run has closed the terminal: it has ended
    run.screen.append(buffer, static_cast<std::size_t>(n));
    if (!waitFor.empty() && run.screen.find(waitFor) != std::string::npos) {
      int status = 0;
      run.seenWhileRunning = waitpid(child, &status, WNOHANG) == 0;
      stop = true;
    }
  }
  int status = 0;
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  } else if (!stop) {
    waitpid(child, &status, 0);
  }
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  close(terminal);
  return run;
}

// A slow source that never ends: the banner is on the terminal while the run goes on.
TEST(Terminal, ConsoleLinesShowAsTheyAreMade) {
  ScratchDir dir;
  const TerminalRun run = runOnTerminal(dir, "/dev/zero\n17 1.0 0 24 F\n", true, " sec, EGI file: /dev/zero",
                                        std::chrono::seconds(10));
  EXPECT_TRUE(run.seenWhileRunning) << run.screen;
  EXPECT_NE(run.screen.find(" --- VANTRIX ---\r\n data output at: 1.00 sec, EGI file: /dev/zero"),
            std::string::npos)
      << run.screen;
}

// A recording of 300 MiB: 1 MiB of navigation messages, the rest a hole (zeros, which take no
// space on disk), or one of 1 MiB.
void writeRecording(const ScratchDir& dir, std::uintmax_t size) {
  RecordingBuilder rec;
  PcStamp t;
  t.hour = 0;
  NavWords nav;
  for (int i = 0; rec.data().size() + 96 <= (std::size_t{1} << 20); ++i) {
    nav.tag = static_cast<std::uint16_t>(i * 100);
    rec.message(t, 17, nav.words());
  }
  rec.writeTo(dir.file("rec.bin"));
  fs::resize_file(dir.file("rec.bin"), size);
}

const std::string kProgressText = "% of the recording, ";

// Where the erasing of a line of at least 40 characters begins in `text` (a CR, blanks, a CR), or
// npos.
std::size_t findErased(const std::string& text) {
  const std::string start = "\r" + std::string(40, ' ');
  for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
    const std::size_t end = text.find_first_not_of(' ', at + 1);
    if (end != std::string::npos && text[end] == '\r') return at;
  }
  return std::string::npos;
}

TEST(Terminal, ProgressLineOfALongRunIsDrawnAndErased) {
  ScratchDir dir;
  writeRecording(dir, std::uintmax_t{300} << 20);
  const TerminalRun run = runOnTerminal(dir, "rec.bin\n17 1.0 0 24 F\n", false);
  ASSERT_EQ(run.exitStatus, 0) << run.screen;
  const std::size_t first = run.screen.find(kProgressText);
  ASSERT_NE(first, std::string::npos) << run.screen;
  // Each drawing begins at the start of the terminal's line and fits in it.
  const std::size_t begin = run.screen.rfind('\r', first);
  const std::size_t end = run.screen.find_first_of("\r\n", first);
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_LT(end - begin, 120u) << run.screen.substr(begin, end - begin);
  EXPECT_EQ(run.screen.substr(begin + 1, first - begin - 1).find_first_not_of(" 0123456789."),
            std::string::npos);
  // After the last drawing the line is erased, and the summary follows.
  const std::string after = run.screen.substr(run.screen.rfind(kProgressText));
  const std::size_t erased = findErased(after);
  const std::size_t summary = after.find(" Total records read:");
  ASSERT_NE(erased, std::string::npos) << after;
  ASSERT_NE(summary, std::string::npos) << after;
  EXPECT_LT(erased, summary);
}

// Standard error in a file, or a recording of 256 MiB or less: no progress line anywhere.
TEST(Terminal, NoProgressLineOffATerminalOrForASmallRecording) {
  struct Case {
    const char* what;
    std::uintmax_t size;
    bool stderrToFile;
  };
  const Case cases[] = {
      {"standard error in a file", std::uintmax_t{300} << 20, true},
      {"a recording of 256 MiB", std::uintmax_t{256} << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    writeRecording(dir, c.size);
    const TerminalRun run = runOnTerminal(dir, "rec.bin\n17 1.0 0 24 F\n", c.stderrToFile);
    ASSERT_EQ(run.exitStatus, 0) << run.screen;
    EXPECT_NE(run.screen.find(" Total records read:"), std::string::npos) << run.screen;
    EXPECT_EQ(run.screen.find("% of the recording"), std::string::npos) << run.screen;
    EXPECT_EQ(run.screen.find('\r' + std::string(10, ' ')), std::string::npos);
    if (c.stderrToFile) {
      EXPECT_EQ(dir.read("../stderr"), "");
    }
  }
}

}  // namespace
}  // namespace vantrix::testing
