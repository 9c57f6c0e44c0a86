/*
 * Writes the recording to a temporary file, rewinds it and puts a reader on it, with output going
 * to memory sinks. loop() and next() advance the same reader and run state, so a test can mix
 * them.
 */
#include "support/InProcessRun.h"

#include <stdexcept>

#include "run/Run.h"

namespace vantrix::testing {

// A final terminator adds no empty line, but blank lines inside the text stay: "a\r\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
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

RunParameters streamParameters(std::int8_t wanted, bool velocityOutput) {
  RunParameters p;
  p.wantedSubaddress = wanted;
  p.outputInterval = 1.0;
  p.startTime = 0.0;
  p.stopTime = 24.0;
  p.velocityOutput = velocityOutput;
  return p;
}

InProcessRun::InProcessRun(const std::vector<std::uint8_t>& recording, const RunParameters& params)
    : file_(std::tmpfile()),
      run_(std::make_unique<RunState>(params)),
      out_{console, coordinates, params.velocityOutput ? &velocity : nullptr,
           params.velocityOutput ? &verticalTest : nullptr} {
  if (file_ == nullptr) throw std::runtime_error("cannot make a temporary recording");
  if (!recording.empty() && std::fwrite(recording.data(), 1, recording.size(), file_) != recording.size())
    throw std::runtime_error("cannot write the temporary recording");
  // Needed between writing and reading one stream, and starts the reader at byte 0.
  std::rewind(file_);
  reader_ = std::make_unique<BusLogReader>(file_);
}

InProcessRun::~InProcessRun() {
  // The reader works on file_, so it goes before the close.
  reader_.reset();
  std::fclose(file_);
}

void InProcessRun::loop() { runRecordLoop(*run_, *reader_, out_); }

bool InProcessRun::next() { return reader_->nextMessage(*run_, console); }

}  // namespace vantrix::testing
