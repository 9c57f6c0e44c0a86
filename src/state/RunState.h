// All state of one run, owned by the main flow (run/Run) and handed to each stage in a fixed
// order: record stream, decoders, sample stage, summary (docs/processing.md). Data only, no I/O.
#pragma once

#include "busformat/RecordLayout.h"
#include "state/Headers.h"
#include "state/NavSample.h"
#include "state/RunClock.h"
#include "state/RunParameters.h"
#include "state/RunStatistics.h"
#include "state/SampleStageState.h"
#include "state/TimeMarkState.h"

namespace vantrix {

struct RunState {
  RunParameters params;             // written by the dialog before the loop; read by every stage
  RecordHeader record;              // written by the record stream; read by it and the summary
  MessageHeader message;            // written by the record stream; read by it and the record loop's dispatch
  RunClock clock;                   // record stream and sample stage (see RunClock)
  RunStatistics stats;              // record stream, navigation decoder and sample stage; read by the summary
  NavSample nav;                    // written by the navigation decoder (its payload words too); read and
                                    // averaged by the sample stage
  TimeMarkState timeMark;           // written by the time-mark decoder; read by the sample stage
  PayloadBuffer timeMarkPayload{};  // written and read by the time-mark decoder
  SampleStageState stage;           // the sample stage's own

  explicit RunState(const RunParameters& p) : params(p) {}
};

}  // namespace vantrix
