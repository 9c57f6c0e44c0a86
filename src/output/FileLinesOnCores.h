// The lines of the output files made and written on other cores. Every line of a file has one
// length, so line n of a file begins at n times that length: the sample stage hands over the
// values of each line, and the lines go to a pool of threads in units of as many lines as the
// file's sink would have written in one go. A thread composes a unit and writes it at its place
// in the file (pwrite) while the sample stage goes on.
//
// What the files, the console and the messages show is what the sinks alone would have left,
// also when a write fails: a unit stands for one flush of the sink, handed over at the very line
// where the sink would have flushed, with the console's and the other files' line counts of that
// moment. The first unit (in the order handed over) that fails is the sink's failure: the
// console and the other files are taken back to what they held then, the failed file counts the
// whole lines that reached it, and the sink's OutputFailure is thrown. The console never writes
// past a unit whose write is not known to have succeeded; a file's first unit waits for the units
// before it, so a file that would have been left alone (no line of its own yet when another
// failed) is never written to. At the end the last unfinished unit of each file goes back into
// its sink, which writes, cuts and closes the file as on one thread.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "lines/FileLines.h"
#include "text/TextSink.h"

namespace vantrix {

struct RunOutputs;

class FileLinesOnCores {
 public:
  // The three files in the order the sample stage writes their lines in an output step.
  enum Lane : std::size_t { kCoordinates, kVelocity, kVerticalTest, kLanes };

  // For the run's files, with `threads` threads. nullptr (and nothing changed) when it cannot
  // take them: a file that is not a regular file, or that is standard output or error too (whose
  // writes would then meet the file's in another order), a sink that has already written, or no
  // thread that starts.
  static std::unique_ptr<FileLinesOnCores> start(const RunOutputs& out, int threads);

  FileLinesOnCores(const FileLinesOnCores&) = delete;
  FileLinesOnCores& operator=(const FileLinesOnCores&) = delete;
  ~FileLinesOnCores();  // stops the threads

  // One line of lane `L`: its values, as writeCompiledLine would take them, but for the
  // coordinates line's latitude, which comes as its sine (navfield::sineOfLatitude).
  template <std::size_t L, typename... Values>
  [[gnu::always_inline]] void add(const Values&... values) {
    static_assert((std::is_same_v<Values, double> && ...), "the file lines are numbers");
    LaneState& lane = lanes_[L];
    if (lane.openCount == lane.perUnit) handOver(lane);
    double* slot = lane.open->values.get() + lane.openCount * sizeof...(Values);
    ((*slot++ = values), ...);
    ++lane.openCount;
    ++lane.lines;
  }

  // To be called right before the console writes to the system: waits for every unit handed
  // over, and throws the OutputFailure of the first that failed (the console then holds what it
  // held when that unit was handed over).
  void beforeConsoleWrite();

  // At the end of the record loop, or when it is left by an exception: waits for every unit and
  // gives each sink its file back, with the lines not yet written in its buffer, as if it had
  // written every line itself; throws the first failure as beforeConsoleWrite does. Nothing more
  // may be added after it.
  void finish();

 private:
  struct Unit {
    std::size_t lane = 0;
    std::uint64_t index = 0;  // of the unit in its file: its lines begin at line index * perUnit
    std::size_t count = 0;
    std::unique_ptr<double[]> values;
    // Where the run stood when the unit was handed over (the sink's flush).
    std::uint64_t consoleBytes = 0;
    std::uint64_t consoleLines = 0;
    std::array<std::uint64_t, kLanes> lines{};
    // Set by the thread that wrote it.
    bool done = false;
    std::size_t written = 0;  // bytes that reached the file
    int error = 0;            // errno of the failed write; 0 when none or unknown
    bool failed = false;
  };
  using Compose = void (*)(char* line, const double* values);  // the line and its end
  // What the threads read of a file: set before they start, and never written after.
  struct LaneShape {
    int fd = -1;
    Compose compose = nullptr;
    std::size_t values = 0;      // per line
    std::size_t lineBytes = 0;   // with the line end
    std::size_t lineLength = 0;  // without
    std::size_t room = 0;        // asked of the sink per line
    std::size_t perUnit = 0;
  };
  // What this thread keeps of a file, on cache lines of its own: the threads read the shapes
  // beside it all the time.
  struct alignas(64) LaneState {
    TextSink* sink = nullptr;
    std::uint64_t lines = 0;  // handed to add so far
    std::uint64_t handedOver = 0;
    Unit* open = nullptr;
    std::size_t openCount = 0;
    std::size_t perUnit = 0;
  };

  FileLinesOnCores(const RunOutputs& out, int threads);
  [[gnu::noinline]] void handOver(LaneState& lane);
  void retireFront();
  void drain();
  [[noreturn]] void fail(const Unit& failed);
  void waitForAll();
  void giveBack(std::size_t lane, std::uint64_t units, std::uint64_t lines, const Unit* from);
  void work(std::vector<char>& text);
  void write(Unit& unit, const LaneShape& shape, const char* text, std::size_t bytes);

  TextSink& console_;
  std::array<LaneShape, kLanes> shapes_{};
  std::array<LaneState, kLanes> lanes_{};
  std::vector<std::unique_ptr<Unit>> units_;
  std::vector<Unit*> free_;
  std::deque<Unit*> inFlight_;  // in the order handed over (this thread's)
  std::size_t window_ = 0;
  bool finished_ = false;

  alignas(64) std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<Unit*> jobs_;
  bool stop_ = false;
  bool waiting_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vantrix
