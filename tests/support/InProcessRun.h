// Drives the record stream and the decoders in process: a recording held in a temporary file, a
// BusLogReader on it, one RunState and memory sinks for the console and the three files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "buslog/BusLogReader.h"
#include "output/RunOutputs.h"
#include "state/RunParameters.h"
#include "state/RunState.h"
#include "text/TextSink.h"

namespace vantrix::testing {

// Splits text into lines without their terminators (LF, or CR LF).
std::vector<std::string> linesOf(const std::string& text);

// The parameters most record-stream tests use: subaddress `wanted`, 1 s output interval, start 0 h,
// stop 24 h, velocities as given.
RunParameters streamParameters(std::int8_t wanted = 17, bool velocityOutput = false);

class InProcessRun {
 public:
  InProcessRun(const std::vector<std::uint8_t>& recording, const RunParameters& params);
  ~InProcessRun();
  InProcessRun(const InProcessRun&) = delete;
  InProcessRun& operator=(const InProcessRun&) = delete;

  // The record loop of the program, until the recording ends or a sample lies beyond the stop time.
  void loop();
  // One nextMessage call; false at the end of the recording.
  bool next();

  std::vector<std::string> consoleLines() const { return linesOf(console.text()); }

  RunState& state() { return *run_; }
  BusLogReader& reader() { return *reader_; }

  TextSink console = TextSink::memory(TextSink::LineEnd::Lf);
  TextSink coordinates = TextSink::memory(TextSink::LineEnd::CrLf);
  TextSink velocity = TextSink::memory(TextSink::LineEnd::CrLf);
  TextSink verticalTest = TextSink::memory(TextSink::LineEnd::CrLf);

 private:
  std::FILE* file_ = nullptr;
  std::unique_ptr<RunState> run_;
  std::unique_ptr<BusLogReader> reader_;
  RunOutputs out_;
};

}  // namespace vantrix::testing
