// The sinks a run writes to: the console always, the coordinates file always, the two velocity
// files only when the run asks for velocities.
#pragma once

#include "text/TextSink.h"

namespace vantrix {

struct RunState;

// Told of every sample the sample stage has handled, after its output step, with the sample's own
// time (an averaged step has changed the stage's): vantrix-report reads the unit's mode, figure
// of merit and status per sample through it. The program itself sets none.
class SampleObserver {
 public:
  virtual void sampleHandled(const RunState& run, double sampleTime, bool navigationMessage) = 0;

 protected:
  ~SampleObserver() = default;
};

struct RunOutputs {
  TextSink& console;
  TextSink& coordinates;             // "vantrix.coo"
  TextSink* velocity = nullptr;      // "vantrix.vel"
  TextSink* verticalTest = nullptr;  // "test.vel"
  SampleObserver* observer = nullptr;
};

}  // namespace vantrix
