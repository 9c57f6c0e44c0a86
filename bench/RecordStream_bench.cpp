// The record stream (Google Benchmark): BusLogReader over a synthetic recording of realistic
// traffic, held in a file in /dev/shm (or $TMPDIR) so that the reads are page-cache reads.
//
//   RawRead            read() of the file in 1 MiB blocks: the ceiling for the rest
//   PlainStream        nextMessage for every record, skipWords for every payload (past the start)
//   PassOver           nextMessageToDispatch (the loop's pass-over in the block) with the payloads
//                      of navigation messages and time marks skipped
//   Decode             the record loop without the sample stage: time marks and navigation
//                      messages decoded
//   RecordLoop         the program's record loop, files written to /dev/null (1 s interval)
//   ResyncScan         a recording of zeros after one bad header: the sync scan
//
// Every iteration walks the whole recording; bytes/s and items/s (messages) are reported.
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "buslog/BusLogReader.h"
#include "decode/Navigation.h"
#include "decode/TimeMark.h"
#include "output/RunOutputs.h"
#include "run/Run.h"
#include "state/RunState.h"
#include "synth/Generator.h"
#include "text/TextSink.h"

namespace {

using namespace vantrix;

constexpr std::uint64_t kRecordingBytes = 64ull << 20;
constexpr std::int64_t kListedMessages = 19;

std::string scratchDirectory() {
  if (std::filesystem::is_directory("/dev/shm")) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr ? tmp : "/tmp";
}

// A recording file that lives as long as the benchmark program.
class RecordingFile {
 public:
  RecordingFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
      : path_(scratchDirectory() + "/vantrix-bench-" + std::to_string(getpid()) + "-" + name) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
      throw std::runtime_error("cannot write " + path_);
    size_ = bytes.size();
  }
  ~RecordingFile() { std::remove(path_.c_str()); }
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  const std::string& path() const { return path_; }
  std::uint64_t size() const { return size_; }

 private:
  std::string path_;
  std::uint64_t size_ = 0;
};

const RecordingFile& realisticRecording() {
  static const RecordingFile file("flight.bus", [] {
    synth::Options o;
    o.sizeLimit = kRecordingBytes;
    o.seed = 1;
    return synth::Generator(o).runToMemory();
  }());
  return file;
}

const RecordingFile& zeroRecording() {
  static const RecordingFile file("zeros.bus", std::vector<std::uint8_t>(kRecordingBytes, 0));
  return file;
}

RunParameters loopParameters() {
  RunParameters p;
  p.wantedSubaddress = 17;
  p.outputInterval = 1.0;
  p.startTime = 0.0;
  p.stopTime = 99.0;
  p.velocityOutput = true;
  return p;
}

// One walk over the recording: a fresh reader and run state. `pastStart` puts the run past its
// start from the first record on (the first sample taken, 19 messages listed, the first day
// fixed), so that no date or listing line is written and the pass-over takes every record.
struct Walk {
  Walk(const RecordingFile& recording, bool pastStart)
      : file(std::fopen(recording.path().c_str(), "rb")), run(std::make_unique<RunState>(loopParameters())) {
    if (file == nullptr) throw std::runtime_error("cannot open " + recording.path());
    reader.emplace(file);
    if (pastStart) {
      run->clock.firstSamplePending = false;
      run->stats.messageCount = kListedMessages;
      run->stats.countSub17 = 5;
    }
  }
  ~Walk() {
    reader.reset();
    std::fclose(file);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  std::FILE* file;
  std::unique_ptr<RunState> run;
  std::optional<BusLogReader> reader;
};

std::FILE* devNull() {
  static std::FILE* f = std::fopen("/dev/null", "wb");
  return f;
}

void report(benchmark::State& state, const RecordingFile& recording, std::int64_t messages) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(recording.size()));
  state.SetItemsProcessed(state.iterations() * messages);
}

void RawRead(benchmark::State& state) {
  const RecordingFile& recording = realisticRecording();
  std::vector<char> block(1 << 20);
  for (auto _ : state) {
    const int fd = open(recording.path().c_str(), O_RDONLY);
    ssize_t got;
    while ((got = read(fd, block.data(), block.size())) > 0) benchmark::DoNotOptimize(block.data());
    close(fd);
  }
  report(state, recording, 0);
}

void PlainStream(benchmark::State& state) {
  const RecordingFile& recording = realisticRecording();
  std::int64_t messages = 0;
  for (auto _ : state) {
    Walk w(recording, true);
    TextSink console = TextSink::file(devNull(), "console");
    while (w.reader->nextMessage(*w.run, console)) w.reader->skipWords(w.run->message.payloadWords());
    messages = w.run->stats.messageCount - kListedMessages;
  }
  report(state, recording, messages);
}

void PassOver(benchmark::State& state) {
  const RecordingFile& recording = realisticRecording();
  std::int64_t messages = 0;
  for (auto _ : state) {
    Walk w(recording, true);
    TextSink console = TextSink::file(devNull(), "console");
    while (w.reader->nextMessageToDispatch(*w.run, console))
      w.reader->skipWords(w.run->message.payloadWords());
    messages = w.run->stats.messageCount - kListedMessages;
  }
  report(state, recording, messages);
}

void Decode(benchmark::State& state) {
  const RecordingFile& recording = realisticRecording();
  std::int64_t messages = 0;
  for (auto _ : state) {
    Walk w(recording, true);
    TextSink console = TextSink::file(devNull(), "console");
    RunState& run = *w.run;
    BusLogReader& reader = *w.reader;
    while (reader.nextMessageToDispatch(run, console)) {
      const int words = run.message.payloadWords();
      if (run.message.subaddress == 8) {
        if (!decodeTimeMark(reader, run, console, words)) break;
      } else if (!decodeNavigation(reader, run, words)) {
        break;
      }
    }
    messages = run.stats.messageCount - kListedMessages;
  }
  report(state, recording, messages);
}

void RecordLoop(benchmark::State& state) {
  const RecordingFile& recording = realisticRecording();
  std::int64_t messages = 0;
  for (auto _ : state) {
    Walk w(recording, false);
    TextSink console = TextSink::file(devNull(), "console");
    TextSink coordinates = TextSink::file(devNull(), "coordinates");
    TextSink velocity = TextSink::file(devNull(), "velocity");
    TextSink verticalTest = TextSink::file(devNull(), "vertical test");
    RunOutputs out{console, coordinates, &velocity, &verticalTest};
    runRecordLoop(*w.run, *w.reader, out);
    messages = w.run->stats.messageCount;
  }
  report(state, recording, messages);
}

void ResyncScan(benchmark::State& state) {
  const RecordingFile& recording = zeroRecording();
  for (auto _ : state) {
    Walk w(recording, false);
    TextSink console = TextSink::file(devNull(), "console");
    benchmark::DoNotOptimize(w.reader->nextMessage(*w.run, console));
  }
  report(state, recording, 0);
}

BENCHMARK(RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainStream)->Unit(benchmark::kMillisecond);
BENCHMARK(PassOver)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(ResyncScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
