// vantrix.csv from the run's three files, paired by output step (RunMerger), each part kept when
// its time is in the window, each coordinates line with the navigation unit's words when the
// recording gave them.
//
// On several threads, the files are cut into stretches of kStretchLines coordinates lines (the
// files' lines have fixed lengths, so a line's place in a file is its number times the length),
// each stretch's rows made by a thread of its own and written in order. Where a stretch starts
// in the velocity and test files is guessed from the files' line counts and checked once the
// stretch before has ended: a wrong guess (a file cut short, lines missing in the middle) has that
// stretch made again from where the one before ended, so the file is always the one a single
// thread writes.
#pragma once

#include <cstddef>
#include <stop_token>
#include <string>

#include "report/CsvWriter.h"
#include "report/QualityLines.h"
#include "report/TimeWindow.h"

namespace vantrix::report {

struct CsvSources {
  std::string coo, vel, test;  // the files' paths; vel and test empty when the run has none
  TimeWindow window;
  const QualityLines* quality = nullptr;  // the words per coordinates line, when the recording is read
};

struct CsvCounts {
  std::size_t unpaired = 0;     // velocity or test lines without a coordinates line
  std::size_t withQuality = 0;  // rows with the navigation unit's words
};

// How the rows are shared out: `threads` 1 makes them all on the calling thread; stretches of
// `stretchLines` coordinates lines (tests take short ones).
struct CsvThreads {
  int threads = 1;
  std::size_t stretchLines = std::size_t{1} << 14;
};

// The threads for this machine: up to three beside the other writers where the processors are
// there for them (VANTRIX_REPORT_CSV_THREADS and VANTRIX_REPORT_CSV_STRETCH, for tests, set them).
CsvThreads csvThreadsForMachine();

// Writes every row into `csv`; stops early (with part of the rows) when `stop` is requested.
// Throws RunFileError for a line that is not a line of its file.
CsvCounts writeCsv(CsvWriter& csv, const CsvSources& sources, const CsvThreads& threads,
                   std::stop_token stop);

}  // namespace vantrix::report
