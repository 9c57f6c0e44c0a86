/*
 * Feeds samples straight to processSample, with no recording or reader, and collects the output in
 * memory sinks.
 */
#include "support/StageHarness.h"

#include "support/InProcessRun.h"

namespace vantrix::testing {

std::vector<std::string> sinkLines(const TextSink& sink) { return linesOf(sink.text()); }

StageHarness::StageHarness(const RunParameters& p)
    : run(p),
      out{console, coordinates, p.velocityOutput ? &velocity : nullptr,
          p.velocityOutput ? &verticalTest : nullptr} {}

bool StageHarness::sampleAt(double seconds, SampleSource source) {
  // Set on every call, so tags left by an earlier sample cannot shift the time.
  run.nav.tag = 0.0;
  run.nav.prevTag = 0.0;
  run.timeMark.egi2utc = seconds;
  return processSample(run, out, source);
}

}  // namespace vantrix::testing
