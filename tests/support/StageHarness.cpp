#include "support/StageHarness.h"

namespace vantrix::testing {

std::vector<std::string> sinkLines(const TextSink& sink) {
  const std::string text = sink.text();
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

StageHarness::StageHarness(const RunParameters& p)
    : run(p),
      out{console, coordinates, p.velocityOutput ? &velocity : nullptr,
          p.velocityOutput ? &verticalTest : nullptr} {}

bool StageHarness::sampleAt(double seconds, SampleSource source) {
  run.nav.tag = 0.0;
  run.nav.prevTag = 0.0;
  run.timeMark.egi2utc = seconds;
  return processSample(run, out, source);
}

}  // namespace vantrix::testing
