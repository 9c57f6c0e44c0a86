// The program's record loop written the plain way, as the reference its fast routes are held to:
// every record through nextMessage (no dispatch in place in the read block, no pass-over), every
// payload read word by word, every navigation field decoded at every message (no decoding left
// for the line), the sample stage's steps one after the other as docs/processing.md tells them,
// and every line composed field by field from its layout parsed at run time, each fixed-point
// field through the reference route (formatFixedExact), none through the compiled layouts or the
// fixed-point plans.
#pragma once

#include "buslog/BusLogReader.h"
#include "output/RunOutputs.h"
#include "state/RunState.h"

namespace vantrix::testing {

// Runs the loop on `run` until the recording ends or a sample lies beyond the stop time. Writes
// the same console lines, file lines and run state (clock, counts, summary figures) as the
// program's runRecordLoop; `run.nav` and `run.stage` are left alone (the plain stage keeps its own).
void plainRecordLoop(RunState& run, BusLogReader& reader, RunOutputs& out);

}  // namespace vantrix::testing
