// The floor of the pass-through figure: what each of the two threads of a run costs on its own.
//
//   read_floor copy FILE   the helper thread's reads alone: every block of FILE handed to the main
//                          thread, which looks at one word of each (time it from outside)
//   read_floor walk FILE   the program's record loop (subaddress 17, 1 s interval, velocities, every
//                          line to /dev/null) with the helper thread reading; prints the seconds of
//                          CPU time the main thread used (the record walk without the copy), the
//                          seconds the loop took, and the seconds of CPU time the helper thread
//                          used meanwhile (its copy while the walk runs beside it)
//
// With the copy on the helper thread, a run can take no less than the longer of the two.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "buslog/BusLogReader.h"
#include "output/RunOutputs.h"
#include "run/Run.h"
#include "state/RunState.h"
#include "text/TextSink.h"

namespace {

using vantrix::BusLogReader;

int copyAlone(std::FILE* recording) {
  BusLogReader reader(recording);
  vantrix::StoredWord w;
  unsigned sum = 0;
  while (reader.readWord(w)) {
    sum += w.b1;
    reader.skipWords(static_cast<std::int64_t>(BusLogReader::kDefaultBlockWords) - 1);
  }
  std::printf("%u\n", sum);  // keeps the loop
  return 0;
}

double cpuSeconds(int who) {
  rusage use{};
  getrusage(who, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
}

int walkAlone(std::FILE* recording) {
  vantrix::RunParameters p;
  p.wantedSubaddress = 17;
  p.outputInterval = 1.0;
  p.startTime = 0.0;
  p.stopTime = 999.0;
  p.velocityOutput = true;
  std::FILE* devNull = std::fopen("/dev/null", "wb");
  if (devNull == nullptr) return 1;
  using vantrix::TextSink;
  TextSink console = TextSink::file(devNull, "console");
  TextSink coordinates = TextSink::file(devNull, "coordinates");
  TextSink velocity = TextSink::file(devNull, "velocity");
  TextSink verticalTest = TextSink::file(devNull, "vertical test");
  vantrix::RunOutputs out{console, coordinates, &velocity, &verticalTest};
  auto run = std::make_unique<vantrix::RunState>(p);
  const double before = cpuSeconds(RUSAGE_THREAD);
  const double processBefore = cpuSeconds(RUSAGE_SELF);
  const auto start = std::chrono::steady_clock::now();
  {
    BusLogReader reader(recording);
    vantrix::runRecordLoop(*run, reader, out);
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  // The helper thread has ended with the reader; the process's time includes its time.
  const double mainThread = cpuSeconds(RUSAGE_THREAD) - before;
  const double helperThread = cpuSeconds(RUSAGE_SELF) - processBefore - mainThread;
  std::printf("%.6f %.6f %.6f\n", mainThread, wall.count(), helperThread);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "copy") != 0 && std::strcmp(argv[1], "walk") != 0)) {
    std::fprintf(stderr, "usage: read_floor copy|walk FILE\n");
    return 2;
  }
  std::FILE* recording = std::fopen(argv[2], "rb");
  if (recording == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  const int status = std::strcmp(argv[1], "copy") == 0 ? copyAlone(recording) : walkAlone(recording);
  std::fclose(recording);
  return status;
}
