// The sample stage over a chunk's pre-decoded navigation samples, for a run on several cores: a
// loop with the run's state in local variables, for the samples that write nothing and change
// nothing but the running sums (no console line, no output step, no midnight note, no column
// header, not the first sample, not beyond the stop time: most of them at an output interval of
// a second or more). The first sample that would do anything else ends the batch, untaken, and
// goes through processSample as on one thread; so does every other message.
#pragma once

#include <cstddef>

namespace vantrix {

struct ChunkWalk;
struct RunState;
struct StoredWord;

struct SampleBatch {
  std::size_t taken = 0;                   // events taken, from the first one on
  const StoredWord* lastRecord = nullptr;  // the record header of the last one taken
};

// Takes the events of `walk` from `first` on while each is a navigation message with a whole
// payload (walk.samples) whose sample writes nothing, each as TakenEvents and processSample take
// it; the counts passed over before event `first` only with `countFirst`. Leaves the run's state
// as those would have left it, but for the headers of the last record taken (batch.lastRecord,
// for the caller to take when they are read). None taken when `first` is no such event.
SampleBatch takeQuietSamples(RunState& run, const ChunkWalk& walk, std::size_t first, bool countFirst);

}  // namespace vantrix
