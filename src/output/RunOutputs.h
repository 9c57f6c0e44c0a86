// The sinks a run writes to: the console always, the coordinates file always, the two velocity
// files only when the run asks for velocities.
#pragma once

#include "text/TextSink.h"

namespace vantrix {

struct RunOutputs {
  TextSink& console;
  TextSink& coordinates;             // "vantrix.coo"
  TextSink* velocity = nullptr;      // "vantrix.vel"
  TextSink* verticalTest = nullptr;  // "test.vel"
};

}  // namespace vantrix
