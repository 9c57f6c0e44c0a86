// Pairing the three files of a run by output step.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "report/RunMerger.h"
#include "support/WholeRun.h"

namespace vantrix::report {
namespace {

using runfiles::RunFileReader;
using vantrix::testing::ScratchDir;

// Only the time varies between lines; the other fields are constant. The widths add up to 82
// characters before the CR LF, so a line fits the buffer with room to spare for times of this
// size.
std::string cooLines(const std::vector<double>& times) {
  std::string text;
  char line[128];
  for (double t : times) {
    std::snprintf(line, sizeof line, " %10.7f%12.7f%13.7f%9.1f%8.3f%8.3f%9.3f %11.2f\r\n", t, 48.1, 11.2,
                  500.0, 1.0, 2.0, 3.0, 500.0);
    text += line;
  }
  return text;
}

std::string velLines(const std::vector<double>& times) {
  std::string text;
  char line[128];
  for (double t : times) {
    std::snprintf(line, sizeof line, " %10.7f%13.5f%13.5f%11.5f%9.4f%9.4f%9.4f%8.2f\r\n", t, 1.0, 2.0, 3.0,
                  0.1, 0.2, 9.8, 0.5);
    text += line;
  }
  return text;
}

std::string testLines(const std::vector<double>& times) {
  std::string text;
  char line[128];
  for (double t : times) {
    std::snprintf(line, sizeof line, " %10.7f%13.5f%13.5f%11.5f%9.4f%9.4f\r\n", t, 500.0, 500.0, 3.0, -0.01,
                  0.0);
    text += line;
  }
  return text;
}

// Each row as "c v t" letters for the files it holds, with the row's coordinates time.
std::vector<std::string> merge(const std::vector<double>& coo, const std::vector<double>& vel,
                               const std::vector<double>& test, std::size_t* unpaired = nullptr) {
  ScratchDir dir;
  dir.write("vantrix.coo", cooLines(coo));
  dir.write("vantrix.vel", velLines(vel));
  dir.write("test.vel", testLines(test));
  // Each reader gets the layout of its own file, so the format strings above must keep to those
  // layouts column by column.
  RunFileReader c(dir.file("vantrix.coo"), runfiles::coordinatesFile().layout);
  RunFileReader v(dir.file("vantrix.vel"), runfiles::velocitiesFile().layout);
  RunFileReader t(dir.file("test.vel"), runfiles::verticalTestFile().layout);
  // The merger is given pointers to the readers, so they are declared before it and outlive it.
  RunMerger merger(&c, &v, &t);
  MergedRow row;
  std::vector<std::string> rows;
  while (merger.next(row)) {
    std::string r;
    r += row.coo ? 'c' : '-';
    r += row.vel ? 'v' : '-';
    r += row.test ? 't' : '-';
    // The time shown is the velocity line's, as text from the file: 0.95 appears as "0.9500000". A
    // row without a velocity line shows its letters alone, such as "c--".
    if (row.vel) {
      r += ' ';
      r += row.vel->fields[0].trimmed();
    }
    rows.push_back(r);
  }
  // Asked for only after next() has returned false, when all rows have been merged.
  if (unpaired) *unpaired = merger.unpairedLines();
  return rows;
}

TEST(RunMerger, EveryStepWithoutAveraging) {
  EXPECT_EQ(merge({1.0, 1.1, 1.2}, {1.0, 1.1, 1.2}, {1.0, 1.1, 1.2}),
            (std::vector<std::string>{"cvt 1.0000000", "cvt 1.1000000", "cvt 1.2000000"}));
}

TEST(RunMerger, AveragedTimesBeforeTheirStep) {
  // The velocity and test times lie 0.05 h before the coordinates time of their step, so 0.95
  // belongs to 1.0 and 1.05 to 1.1.
  EXPECT_EQ(merge({1.0, 1.1, 1.2}, {0.95, 1.05, 1.15}, {0.95, 1.05, 1.15}),
            (std::vector<std::string>{"cvt 0.9500000", "cvt 1.0500000", "cvt 1.1500000"}));
}

TEST(RunMerger, FirstStepAtTheStartTimeWithoutVelocityLine) {
  // The first step's average lay before the start time: no velocity line for it.
  std::vector<std::string> rows = merge({1.0, 1.1, 1.2}, {1.05, 1.15}, {1.05, 1.15});
  // 1.05 is as far from 1.0 as from 1.1. It must go to the later step, because an averaged time
  // comes before its step; the first coordinates line therefore stays alone.
  EXPECT_EQ(rows, (std::vector<std::string>{"c--", "cvt 1.0500000", "cvt 1.1500000"}));
}

TEST(RunMerger, TimesSteppingBackAroundAGapStayPaired) {
  // The third velocity time, 1.02, is earlier than the second and closest to the first step at
  // 1.0. It must still pair with the third step, 1.2, so nearest time alone cannot decide the
  // pairing.
  EXPECT_EQ(merge({1.0, 1.1, 1.2, 1.3}, {0.95, 1.05, 1.02, 1.25}, {0.95, 1.05, 1.02, 1.25}),
            (std::vector<std::string>{"cvt 0.9500000", "cvt 1.0500000", "cvt 1.0200000", "cvt 1.2500000"}));
}

TEST(RunMerger, CutFilesLeaveLinesAlone) {
  std::size_t unpaired = 0;
  // Killed while writing: the coordinates line of the last step is there, the others are not.
  EXPECT_EQ(merge({1.0, 1.1, 1.2}, {1.0, 1.1}, {1.0}, &unpaired),
            (std::vector<std::string>{"cvt 1.0000000", "cv- 1.1000000", "c--"}));
  // Coordinates lines left without partners do not count as unpaired.
  EXPECT_EQ(unpaired, 0u);
  EXPECT_EQ(merge({1.0}, {1.0, 1.1}, {1.0, 1.1}, &unpaired),
            (std::vector<std::string>{"cvt 1.0000000", "-vt 1.1000000"}));
  // The last row holds a velocity and a test line without coordinates, yet the count is 1, not 2.
  EXPECT_EQ(unpaired, 1u);
}

}  // namespace
}  // namespace vantrix::report
