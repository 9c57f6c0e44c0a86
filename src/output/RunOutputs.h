// The sinks a run writes to: the console always, the coordinates file always, the two velocity
// files only when the run asks for velocities.
#pragma once

#include "text/TextSink.h"

namespace vantrix {

struct RunState;
class FileLinesOnCores;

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
  // False: an output step writes no line to the three files (it still advances the run's state
  // as when it does), for a caller that wants only what the observer is told. Console lines are
  // written either way.
  bool fileLines = true;
  // When set, the lines of the three files go there instead of to their sinks (written on other
  // cores, output/FileLinesOnCores.h).
  FileLinesOnCores* linesOnCores = nullptr;
};

}  // namespace vantrix
