// Start-up and the files of a run: the banner, the recording (created empty when missing), the
// output files (written from their start, cut after this run's last line, left alone when this
// run wrote nothing to them), and files that cannot be opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/RecordingBuilder.h"
#include "support/WholeRun.h"

namespace vantrix::testing {
namespace {

namespace fs = std::filesystem;

const std::string kTitle = " --- VANTRIX ---\n";

std::string bannerLine(const std::string& interval, const std::string& name36) {
  return " data output at:" + interval + " sec, EGI file: " + name36 + "\n";
}

// The summary of a run that read no record: every count 0, the date fields and the start times
// at their start values 0, a duration of 0 and the rate 0/0, the negative not-a-number.
const std::string kEmptySummary =
    "\n"
    " Date: 2000  0  0\n"
    " Start pc time   0: 0, stop  0: 0, duration:   0.00 min\n"
    " Start GPS time  0: 0, nav  0: 0\n"
    " Total records read:       0, wanted type read:       0, output:       0\n"
    " No of recs subadr 6,8,16,17,29:        0       0       0       0       0\n"
    " Average logging rate:-NaN  Hz, max time break:    0.00 sec at  0.000000\n";

// Navigation messages of subaddress 17 at PC time 00:00:00.000, every payload word zero except
// the time tag (and the status word 0x0080). No time mark, so egi2utc is 0 and the sample time
// is the tag in hours: tag 0 gives thr 0, tag 3125 gives 3125 * 2.097152/32767 s = 0.2000061 s
// = 0.0000556 h. Both pass the time-advance guard (more than 3.6 ms apart).
void writeNavRecording(const ScratchDir& dir, const std::vector<std::uint16_t>& tags,
                       const std::string& name = "rec.bin") {
  RecordingBuilder rec;
  PcStamp t;
  t.hour = 0;
  for (std::uint16_t tag : tags) {
    NavWords nav;
    nav.tag = tag;
    rec.message(t, 17, nav.words());
  }
  rec.writeTo(dir.file(name));
}

// The file lines of the samples above with outputInterval 0 (every sample an output step, no
// averaging) and startTime -1 (every sample after it). Coordinates: thr F10.7, lat F12.7, lon
// F13.7, h F9.1, pitch, roll F8.3, hdg F9.3, 1X, intHeight F11.2 (0: fewer than two time marks).
std::string coordinatesLine(const std::string& thr) {
  return " " + thr + "   0.0000000    0.0000000      0.0   0.000   0.000    0.000        0.00\r\n";
}
// Velocity: thr, vel1, vel2 F13.5, vel3 F11.5, acc1..3 F9.4, ang9 - hdg F8.2.
std::string velocityLine(const std::string& thr) {
  return " " + thr + "      0.00000      0.00000    0.00000   0.0000   0.0000   0.0000    0.00\r\n";
}
// Vertical test: thr, h, intHeight F13.5, vel3 F11.5, acc3 - 9.82 (single) F9.4, vel3Rate F9.4
// (0 with outputInterval 0).
std::string verticalLine(const std::string& thr) {
  return " " + thr + "      0.00000      0.00000    0.00000  -9.8200   0.0000\r\n";
}

const char* const kOutputFiles[] = {"vantrix.coo", "vantrix.vel", "test.vel"};

TEST(FileRules, MissingRecordingIsCreatedEmptyAndTheSummaryFollowsAtOnce) {
  ScratchDir dir;
  const RunResult r = runVantrix(dir, "abcde\n17 1.0 0 24 T\n");
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // No prompt: the banner is the first output; the name is shown as A36 of the 72-character
  // name, so five characters and 31 blanks.
  EXPECT_EQ(r.out, kTitle + bannerLine(" 1.00", "abcde" + std::string(31, ' ')) + kEmptySummary);
  ASSERT_TRUE(dir.exists("abcde"));
  EXPECT_EQ(fs::file_size(dir.file("abcde")), 0u);
  // With T all four files are connected; nothing was written, so the new ones stay empty.
  for (const char* name : kOutputFiles) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(dir.exists(name));
    EXPECT_EQ(dir.read(name), "");
  }
}

// The file opened is the 72-character name without its trailing blanks; a tab is a character of
// the name, at its end as anywhere; what follows the 72 characters is ignored, a NUL too.
TEST(FileRules, RecordingNameFromTheNameLine) {
  const std::string name80 = std::string(70, 'n') + "0123456789";
  struct Case {
    std::string nameLine, fileName;
  };
  const Case cases[] = {
      {"abcde   ", "abcde"},
      {"abcde\t \t", "abcde\t \t"},
      {"abcde\t  ", "abcde\t"},
      {"\t", "\t"},
      {name80, name80.substr(0, 72)},
      {std::string(68, 'n') + "    tail", std::string(68, 'n')},
      // A NUL past the 72 characters is dropped with the rest of the line.
      {name80.substr(0, 72) + std::string(1, '\0') + "junk", name80.substr(0, 72)},
      {std::string(68, 'n') + "    " + std::string(3, '\0'), std::string(68, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nameLine);
    ScratchDir dir;
    writeNavRecording(dir, {0}, c.fileName);
    const RunResult r = runVantrix(dir, c.nameLine + "\n17 0 -1 24 F\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find(" Total records read:       1,"), std::string::npos) << r.out;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{c.fileName, "vantrix.coo"}));
  }
}

TEST(FileRules, Banner) {
  struct Case {
    std::string nameLine, interval;
    std::string shownInterval, shownName;
  };
  const std::string name40 = "0123456789abcdefghijABCDEFGHIJ0123456789";
  const Case cases[] = {
      {"abcde", "1.0", " 1.00", "abcde" + std::string(31, ' ')},
      {name40, "0.02", " 0.02", name40.substr(0, 36)},                // A36: the first 36 characters
      {"  x y   ", "12.5", "12.50", "  x y" + std::string(31, ' ')},  // blanks included
      {"abcde", "100", "*****", "abcde" + std::string(31, ' ')},      // too wide for F5.2
      {"abcde", "99.999", "*****", "abcde" + std::string(31, ' ')},   // rounds to 100.00
      {"abcde", "-0.5", "-0.50", "abcde" + std::string(31, ' ')},
      // Too small for a double: the nearest one, zero.
      {"abcde", "1d-400", " 0.00", "abcde" + std::string(31, ' ')},
      {"abcde", "0." + std::string(400, '0') + "1", " 0.00", "abcde" + std::string(31, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nameLine + " " + c.interval);
    ScratchDir dir;
    const RunResult r = runVantrix(dir, c.nameLine + "\n17 " + c.interval + " 0 24 F\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, kTitle + bannerLine(c.shownInterval, c.shownName) + kEmptySummary);
  }
}

// Existing output files longer than this run's output hold exactly this run's lines afterwards:
// written from their start, cut after the last line.
TEST(FileRules, LongerOutputFilesAreCutToThisRunsLines) {
  ScratchDir dir;
  writeNavRecording(dir, {0, 3125});
  const std::string old(5000, 'x');
  for (const char* name : kOutputFiles) dir.write(name, old);
  const RunResult r = runVantrix(dir, "rec.bin\n17 0 -1 24 T\n");
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(dir.read("vantrix.coo"), coordinatesLine(" 0.0000000") + coordinatesLine(" 0.0000556"));
  EXPECT_EQ(dir.read("vantrix.vel"), velocityLine(" 0.0000000") + velocityLine(" 0.0000556"));
  EXPECT_EQ(dir.read("test.vel"), verticalLine(" 0.0000000") + verticalLine(" 0.0000556"));
  EXPECT_NE(r.out.find(" Total records read:       2, wanted type read:       2, output:       2\n"),
            std::string::npos)
      << r.out;
}

// A file this run wrote no line to keeps its old content, even though it was opened.
TEST(FileRules, FilesThisRunWroteNothingToKeepTheirContent) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> tags;  // none: the recording is missing and created empty
    const char* dialog;
  };
  const Case cases[] = {
      {"no record at all", {}, "rec.bin\n17 0 -1 24 T\n"},
      // Both samples are output steps, but thr <= startTime writes no line.
      {"every sample before the start time", {0, 3125}, "rec.bin\n17 0 24 24 T\n"},
      // Subaddress 29 wanted: the subaddress-17 messages are passed over.
      {"no wanted message", {0, 3125}, "rec.bin\n29 0 -1 24 T\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (!c.tags.empty()) writeNavRecording(dir, c.tags);
    const std::string old = "old line 1\r\nold line 2\r\n";
    for (const char* name : kOutputFiles) dir.write(name, old);
    const RunResult r = runVantrix(dir, c.dialog);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    for (const char* name : kOutputFiles) EXPECT_EQ(dir.read(name), old) << name;
  }
}

// With the flag F (or left out by a slash) the two velocity files are neither created nor
// changed, while "vantrix.coo" is written.
TEST(FileRules, VelocityFilesUntouchedWithoutVelocities) {
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  for (const char* dialog : {"rec.bin\n17 0 -1 24 F\n", "rec.bin\n17 0 -1 24 /\n"}) {
    for (const bool present : {true, false}) {
      SCOPED_TRACE(std::string(dialog) + (present ? " (files present)" : " (files absent)"));
      ScratchDir dir;
      writeNavRecording(dir, {0, 3125});
      if (present) {
        for (const char* name : {"vantrix.vel", "test.vel"}) {
          dir.write(name, std::string("kept ") + name + "\r\n");
          fs::last_write_time(dir.file(name), past);
        }
      }
      const RunResult r = runVantrix(dir, dialog);
      ASSERT_EQ(r.exitStatus, 0) << r.err;
      EXPECT_EQ(dir.read("vantrix.coo"), coordinatesLine(" 0.0000000") + coordinatesLine(" 0.0000556"));
      for (const char* name : {"vantrix.vel", "test.vel"}) {
        EXPECT_EQ(dir.exists(name), present) << name;
        if (!present) continue;
        EXPECT_EQ(dir.read(name), std::string("kept ") + name + "\r\n");
        EXPECT_EQ(fs::last_write_time(dir.file(name)), past) << name;
      }
    }
  }
}

// A stop time of 0 with samples at positive times: the first navigation sample (thr 0.0000556 h
// > 0; the first sample always passes the time-advance guard) ends the run; the two after it are
// never read.
TEST(FileRules, StopTimeZeroEndsAfterTheFirstSample) {
  ScratchDir dir;
  writeNavRecording(dir, {3125, 6250, 9375});
  const RunResult r = runVantrix(dir, "rec.bin\n17 0 -1 0 F\n");
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.out.find(" Total records read:       1, wanted type read:       1, output:       1\n"
                       " No of recs subadr 6,8,16,17,29:        0       0       0       1       0\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(dir.read("vantrix.coo"), coordinatesLine(" 0.0000556"));
}

// A file that cannot be opened or created: a message naming the file and the system's reason on
// standard error, exit status 1, the banner but no summary on standard output, and no file
// connected after the one that failed.
TEST(FileRules, FileThatCannotBeOpened) {
  struct Case {
    const char* what;
    std::string nameLine;
    const char* directory;                // made in the working directory beforehand
    std::string named;                    // what the message names
    int reason;                           // errno whose text the message gives
    std::vector<std::string> filesAfter;  // the plain files in the working directory afterwards
  };
  const Case cases[] = {
      {"recording is a directory", "recdir", "recdir", "recdir", EISDIR, {}},
      {"recording name ends in a separator", "rec.bin/", nullptr, "rec.bin/", EISDIR, {}},
      {"recording in a missing directory", "nodir/rec.bin", nullptr, "nodir/rec.bin", ENOENT, {}},
      // The recording is connected first (created empty), then the output files in order.
      {"coordinates file is a directory", "rec.bin", "vantrix.coo", "vantrix.coo", EISDIR, {"rec.bin"}},
      {"velocity file is a directory",
       "rec.bin",
       "vantrix.vel",
       "vantrix.vel",
       EISDIR,
       {"rec.bin", "vantrix.coo"}},
      {"vertical test file is a directory",
       "rec.bin",
       "test.vel",
       "test.vel",
       EISDIR,
       {"rec.bin", "vantrix.coo", "vantrix.vel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (c.directory != nullptr) fs::create_directory(dir.file(c.directory));
    const RunResult r = runVantrix(dir, c.nameLine + "\n17 1.0 0 24 T\n");
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, kTitle + bannerLine(" 1.00", (c.nameLine + std::string(36, ' ')).substr(0, 36)));
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::strerror(c.reason)), std::string::npos) << r.err;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.filesAfter);
  }
}

// An output file that is a device has nothing to cut: the run writes to it and goes on, and the
// other files are cut after this run's lines as always.
TEST(FileRules, OutputFileThatIsADevice) {
  ScratchDir dir;
  writeNavRecording(dir, {0, 3125});
  fs::create_symlink("/dev/null", dir.file("vantrix.coo"));
  for (const char* name : {"vantrix.vel", "test.vel"}) dir.write(name, std::string(5000, 'x'));
  const RunResult r = runVantrix(dir, "rec.bin\n17 0 -1 24 T\n");
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_symlink(dir.file("vantrix.coo")));
  EXPECT_EQ(dir.read("vantrix.vel"), velocityLine(" 0.0000000") + velocityLine(" 0.0000556"));
  EXPECT_EQ(dir.read("test.vel"), verticalLine(" 0.0000000") + verticalLine(" 0.0000556"));
}

// One output file that cannot be written (a full device) fails the run, and every other file still
// gets this run's lines and is cut after them: none holds them followed by an earlier run's.
TEST(FileRules, OneFailedFileLeavesTheOthersComplete) {
  ScratchDir dir;
  writeNavRecording(dir, {0, 3125});
  for (const char* name : {"vantrix.coo", "test.vel"}) dir.write(name, std::string(5000, 'x'));
  fs::create_symlink("/dev/full", dir.file("vantrix.vel"));
  const RunResult r = runVantrix(dir, "rec.bin\n17 0 -1 24 T\n");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.err, "vantrix: cannot write vantrix.vel: " + std::string(std::strerror(ENOSPC)) + "\n");
  EXPECT_EQ(dir.read("vantrix.coo"), coordinatesLine(" 0.0000000") + coordinatesLine(" 0.0000556"));
  EXPECT_EQ(dir.read("test.vel"), verticalLine(" 0.0000000") + verticalLine(" 0.0000556"));
}

// A file that cannot be cut after this run's lines (the preloaded library makes the cut of
// "vantrix.coo" fail as a failing disk would) fails the run with a message naming the file and
// the reason, and no summary; the other files still get their lines and are cut after them.
TEST(FileRules, FileThatCannotBeCut) {
  ScratchDir dir;
  writeNavRecording(dir, {0, 3125});
  for (const char* name : kOutputFiles) dir.write(name, std::string(5000, 'x'));
  const RunResult r = runVantrix(dir, "rec.bin\n17 0 -1 24 T\n",
                                 "LD_PRELOAD='" VANTRIX_OUTPUT_FILE_FAULTS
                                 "' VANTRIX_TEST_FAILING_CUT=vantrix.coo"
                                 " ASAN_OPTIONS=\"verify_asan_link_order=0:$ASAN_OPTIONS\"");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.err, "vantrix: cannot cut vantrix.coo: " + std::string(std::strerror(EIO)) + "\n");
  EXPECT_EQ(r.out.find(" Total records read:"), std::string::npos) << r.out;
  EXPECT_EQ(dir.read("vantrix.coo"),
            coordinatesLine(" 0.0000000") + coordinatesLine(" 0.0000556") + std::string(5000 - 2 * 84, 'x'));
  EXPECT_EQ(dir.read("vantrix.vel"), velocityLine(" 0.0000000") + velocityLine(" 0.0000556"));
  EXPECT_EQ(dir.read("test.vel"), verticalLine(" 0.0000000") + verticalLine(" 0.0000556"));
}

// Output files renamed or removed while the run is in its record loop, and other files put under
// their names: the run's lines go to the files it opened, which are cut after them wherever they
// now are, and the files that took the names are left as they are. 50 navigation messages (one
// line in each file), then 12000 rejected record headers, far more console lines than the pipe
// the run writes them to holds until the test reads it.
TEST(FileRules, OutputFilesRenamedOrRemovedDuringTheRun) {
  auto writeRecording = [](const ScratchDir& dir) {
    RecordingBuilder rec;
    PcStamp t;
    t.hour = 0;
    NavWords nav;
    for (int i = 0; i < 50; ++i) {
      nav.tag = static_cast<std::uint16_t>(i * 100);
      rec.message(t, 17, nav.words());
    }
    for (int i = 0; i < 12000; ++i) rec.recordHeader(t, 0xA55A, 0x0000);
    rec.writeTo(dir.file("rec.bin"));
  };
  const char* const dialog = "rec.bin\n17 0 -1 24 T\n";
  ScratchDir alone;
  writeRecording(alone);
  const RunResult single = runVantrix(alone, dialog);
  ASSERT_EQ(single.exitStatus, 0) << single.err;

  for (const bool replaced : {true, false}) {
    SCOPED_TRACE(replaced ? "renamed, another file under the name" : "removed");
    ScratchDir dir;
    writeRecording(dir);
    // An earlier, longer run's files.
    for (const char* name : kOutputFiles) dir.write(name, std::string(100000, 'o'));
    BackgroundRun run(dir, dialog);
    ASSERT_TRUE(run.waitForConsole()) << "the run wrote nothing";
    for (const char* name : kOutputFiles) {
      if (replaced) {
        fs::rename(dir.file(name), dir.file(std::string("moved.") + name));
        dir.write(name, "unrelated\r\n");
      } else {
        fs::create_hard_link(dir.file(name), dir.file(std::string("moved.") + name));
        fs::remove(dir.file(name));
      }
    }
    const RunResult r = run.finish();
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, single.out);
    for (const char* name : kOutputFiles) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(dir.read(std::string("moved.") + name) == alone.read(name));
      if (replaced)
        EXPECT_EQ(dir.read(name), "unrelated\r\n");
      else
        EXPECT_FALSE(dir.exists(name));
    }
  }
}

// The recording named as, or linked to, one of the output files: the run stops before anything is
// written, and the recording is left as it was.
TEST(FileRules, RecordingThatIsAnOutputFile) {
  struct Case {
    const char* what;
    const char* nameLine;
    const char* link;  // made to the recording "rec.bin", when given
    bool hardLink;
    const char* outputFile;
  };
  const Case cases[] = {
      {"recording named vantrix.coo", "vantrix.coo", nullptr, false, "vantrix.coo"},
      {"vantrix.coo a symbolic link to the recording", "rec.bin", "vantrix.coo", false, "vantrix.coo"},
      {"test.vel a hard link to the recording", "rec.bin", "test.vel", true, "test.vel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    writeNavRecording(dir, {0, 3125}, c.link != nullptr ? "rec.bin" : c.nameLine);
    if (c.link != nullptr && c.hardLink) fs::create_hard_link(dir.file("rec.bin"), dir.file(c.link));
    if (c.link != nullptr && !c.hardLink) fs::create_symlink("rec.bin", dir.file(c.link));
    const std::string recording = dir.read(c.nameLine);
    const RunResult r = runVantrix(dir, std::string(c.nameLine) + "\n17 0 -1 24 T\n");
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, kTitle + bannerLine(" 0.00", (c.nameLine + std::string(36, ' ')).substr(0, 36)));
    EXPECT_EQ(r.err, "vantrix: the recording '" + std::string(c.nameLine) + "' is the output file " +
                         c.outputFile + ": it would be overwritten\n");
    EXPECT_EQ(dir.read(c.nameLine), recording);
    for (const char* name : kOutputFiles) {
      if (dir.exists(name) && name != std::string(c.outputFile)) {
        EXPECT_EQ(dir.read(name), "") << name;
      }
    }
  }
}

// A velocity file name taken by a directory does not matter when the run wants no velocities.
TEST(FileRules, VelocityFileNamesAreNotConnectedWithoutVelocities) {
  ScratchDir dir;
  fs::create_directory(dir.file("vantrix.vel"));
  fs::create_directory(dir.file("test.vel"));
  const RunResult r = runVantrix(dir, "rec.bin\n17 1.0 0 24 F\n");
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out, kTitle + bannerLine(" 1.00", "rec.bin" + std::string(29, ' ')) + kEmptySummary);
}

// No permission: the run is made as an unprivileged user (root passes every permission check),
// in a working directory it may not write to.
TEST(FileRules, NoPermission) {
  std::string asUser;
  // The user runs a copy of the program in a folder open to it: the build tree may lie in a folder
  // nobody else can enter (a clone in a home folder of mode 700).
  ScratchDir programCopy;
  std::string program = VANTRIX_BINARY;
  if (geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root without setpriv";
    asUser = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups";
    program = programCopy.file("vantrix");
    fs::copy_file(VANTRIX_BINARY, program);
    for (const std::string& folder : {programCopy.ioPath(), programCopy.path()}) {
      fs::permissions(folder, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    }
  }
  struct Case {
    const char* what;
    bool recordingPresent;
    bool coordinatesPresent;
    std::string named;
  };
  const Case cases[] = {
      {"missing recording cannot be created", false, false, "rec.bin"},
      {"coordinates file cannot be created", true, false, "vantrix.coo"},
      {"coordinates file is read-only", true, true, "vantrix.coo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (c.recordingPresent) writeNavRecording(dir, {0});
    if (c.coordinatesPresent) dir.write("vantrix.coo", "old\r\n");
    for (const auto& entry : fs::directory_iterator(dir.path()))
      fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const RunResult r =
        runShell(dir, "rec.bin\n17 1.0 0 24 F\n", asUser + " '" + program + "' < \"$DIALOG\"");
    fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, kTitle + bannerLine(" 1.00", "rec.bin" + std::string(29, ' ')));
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::strerror(EACCES)), std::string::npos) << r.err;
    EXPECT_EQ(dir.exists("rec.bin"), c.recordingPresent);
    if (c.coordinatesPresent) {
      EXPECT_EQ(dir.read("vantrix.coo"), "old\r\n");
    }
  }
}

}  // namespace
}  // namespace vantrix::testing
