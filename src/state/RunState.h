// All state of one run, owned by the main flow and handed to each stage in a fixed order.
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
  RunParameters params;
  RecordHeader record;
  MessageHeader message;
  RunClock clock;
  RunStatistics stats;
  NavSample nav;
  PayloadBuffer navPayload{};
  TimeMarkState timeMark;
  PayloadBuffer timeMarkPayload{};
  SampleStageState stage;

  explicit RunState(const RunParameters& p) : params(p) {
    // (outputInterval - the single-precision 0.001) in hours.
    stage.stepThreshold = (p.outputInterval - 0.0010000000474974513) * 0.0002777777777777778;
  }
};

}  // namespace vantrix
