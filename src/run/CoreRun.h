// The record loop on several cores: worker threads read and walk chunks of the recording ahead
// of the main thread (buslog/ChunkPool); the main thread takes the records they noted, in order,
// through the same decoders and sample stage as the loop on one thread, and walks every stretch
// the workers could not settle with the record stream itself. Console lines, files, counts and
// the summary are those of the loop on one thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "buslog/BusLogReader.h"

namespace vantrix {

class ProgressLine;
struct RunOutputs;
struct RunState;

// The threads may use at most this many processors.
inline constexpr int kMostThreads = 8;
// Without VANTRIX_THREADS, the workers run only when the process may use this many processors.
inline constexpr int kFewestProcessorsForWorkers = 3;

// How many threads a run uses: VANTRIX_THREADS when it is set to a whole number from 1 on (capped
// at kMostThreads), otherwise the processors this process may run on, at most kMostThreads, and 1
// when they are fewer than kFewestProcessorsForWorkers. 1 runs the loop on one thread.
int threadsForRun();

struct CoreRunOptions {
  int threads = 1;
  // Words per chunk; smaller ones (tests) put many chunk edges into a small recording.
  std::int64_t chunkWords = std::int64_t{1} << 20;
  // Recordings smaller than this run on one thread: starting the workers costs more than they give.
  std::int64_t smallestBytes = std::int64_t{32} << 20;
  // The workers decode the navigation messages' fields, and the samples that write nothing are
  // taken in batches (run/SampleBatch); false: each through processSample.
  bool sampleBatches = true;
};

// The options of this run: threadsForRun(), and VANTRIX_CHUNK_WORDS (for tests: words per chunk,
// which also lets a recording of any size use the workers) when set.
CoreRunOptions coreRunOptionsFromEnvironment();

// The record loop on several cores over `recording` (open for binary reading, read from its
// start, unbuffered). False, with nothing read and nothing written, when the run should take the
// loop on one thread instead: one thread asked for, a recording that is not a regular file or is
// smaller than options.smallestBytes, or no worker thread could start. When true, `failure` is
// the failed read that ended the loop, if one did.
bool runRecordLoopOnCores(RunState& run, std::FILE* recording, RunOutputs& out, ProgressLine* progress,
                          const CoreRunOptions& options, std::optional<BusLogReader::ReadFailure>& failure);

}  // namespace vantrix
