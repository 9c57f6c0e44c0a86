/*
 * Keeps one line per source and builds each row from the lines that belong together. next()
 * refills the sources whose line went into the previous row, then picks from the three; a line
 * held back waits for a later call.
 */
#include "report/RunMerger.h"

#include <cmath>
#include <limits>

namespace vantrix::report {
namespace {

double timeOf(const runfiles::RunLine& line) { return line.fields[0].finite(); }

}  // namespace

RunMerger::RunMerger(runfiles::RunFileReader* coo, runfiles::RunFileReader* vel,
                     runfiles::RunFileReader* test) {
  coo_.reader = coo;
  vel_.reader = vel;
  test_.reader = test;
}

void RunMerger::advance(Source& source) {
  if (!source.consumed) return;
  source.consumed = false;
  source.has = source.reader != nullptr && source.reader->next(source.line);
}

bool RunMerger::next(MergedRow& row) {
  advance(coo_);
  advance(vel_);
  advance(test_);
  row = MergedRow{};
  if (!coo_.has && !vel_.has && !test_.has) return false;

  // The velocity group: a velocity line and the test line of the same time.
  bool withVel = vel_.has, withTest = test_.has;
  // When the times differ the earlier line goes first: velocities at 1.0 and a test line at 1.5
  // leave the test line for a later row.
  if (withVel && withTest && vel_.line.fields[0].raw != test_.line.fields[0].raw) {
    double tv = timeOf(vel_.line), tt = timeOf(test_.line);
    if (tt < tv) {
      withVel = false;
    } else {
      withTest = false;
    }
  }
  bool group = withVel || withTest;
  double groupTime = withVel ? timeOf(vel_.line) : withTest ? timeOf(test_.line) : 0;

  bool withCoo = coo_.has;
  if (withCoo && group) {
    double tc = timeOf(coo_.line);
    if (std::isnan(tc) || std::isnan(groupTime)) {
      // no time to go by: pair in order
    } else if (groupTime > tc) {
      group = withVel = withTest = false;  // the coordinates line has no velocity line
    }
  }
  // Counts rows, so a velocity line and its test line add one together.
  if (!withCoo && group && coo_.reader != nullptr) ++unpaired_;

  if (withCoo) {
    row.coo = &coo_.line;
    coo_.consumed = true;
  }
  if (withVel) {
    row.vel = &vel_.line;
    vel_.consumed = true;
  }
  if (withTest) {
    row.test = &test_.line;
    test_.consumed = true;
  }
  return true;
}

}  // namespace vantrix::report
