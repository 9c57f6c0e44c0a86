#include "output/FileLinesOnCores.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "decode/fields/NavigationFields.h"
#include "output/RunOutputs.h"
#include "text/DescribedLine.h"
#include "text/OutputFailure.h"

namespace vantrix {
namespace {

// Units a thread may have waiting for it: enough that the threads never run dry while the
// sample stage makes the next ones, few enough to keep the memory small.
constexpr std::size_t kUnitsPerThread = 2;

template <const lines::LineDescription& Line, std::size_t... I>
[[gnu::always_inline]] inline void composeFrom(char* line, const double* v, std::index_sequence<I...>) {
  composeCompiledLine<Line>(line, v[I]...);
}

// A file line and its end (CR LF, as a file sink ends its lines).
template <const lines::LineDescription& Line>
void composeFileLine(char* line, const double* values) {
  composeFrom<Line>(line, values, std::make_index_sequence<Line.columns.size()>{});
  line[kCompiledLength<Line>] = '\r';
  line[kCompiledLength<Line> + 1] = '\n';
}

// The coordinates line comes with the sine of the latitude in place of the latitude.
void composeCoordinatesLine(char* line, const double* v) {
  using lines::kCoordinatesLine;
  composeCompiledLine<kCoordinatesLine>(line, v[0], navfield::latitudeFromSine(v[1]), v[2], v[3], v[4], v[5],
                                        v[6], v[7]);
  line[kCompiledLength<kCoordinatesLine>] = '\r';
  line[kCompiledLength<kCoordinatesLine> + 1] = '\n';
}

bool sameFileAs(const struct stat& file, int fd) {
  struct stat other {};
  return fstat(fd, &other) == 0 && other.st_dev == file.st_dev && other.st_ino == file.st_ino;
}

// A file the pool can write at its places: a regular file that is neither standard output nor
// error, that its sink has not written to yet.
bool writableAtPlaces(const TextSink* sink) {
  if (sink == nullptr) return true;
  std::FILE* stream = sink->stream();
  if (stream == nullptr || sink->bytesWritten() != 0 || sink->linesWritten() != 0) return false;
  struct stat st {};
  const int fd = fileno(stream);
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !sameFileAs(st, STDOUT_FILENO) &&
         !sameFileAs(st, STDERR_FILENO);
}

}  // namespace

std::unique_ptr<FileLinesOnCores> FileLinesOnCores::start(const RunOutputs& out, int threads) {
  if (threads < 1 || !writableAtPlaces(&out.coordinates) || !writableAtPlaces(out.velocity) ||
      !writableAtPlaces(out.verticalTest))
    return nullptr;
  std::unique_ptr<FileLinesOnCores> lines;
  try {
    lines.reset(new FileLinesOnCores(out, threads));
    for (const LaneState& lane : lines->lanes_)
      if (lane.sink != nullptr && lane.perUnit == 0) return nullptr;
    std::size_t textBytes = 0;
    for (const LaneShape& shape : lines->shapes_)
      textBytes = std::max(textBytes, shape.perUnit * shape.lineBytes);
    for (int i = 0; i < threads; ++i)
      lines->threads_.emplace_back(
          [raw = lines.get(), text = std::vector<char>(textBytes)]() mutable { raw->work(text); });
  } catch (const std::system_error&) {
    return nullptr;  // the threads that started are stopped by the destructor
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return lines;
}

FileLinesOnCores::FileLinesOnCores(const RunOutputs& out, int threads) : console_(out.console) {
  auto setLane = [this](std::size_t i, TextSink* sink, Compose compose, std::size_t values,
                        std::size_t length, std::size_t room) {
    if (sink == nullptr) return;
    LaneShape& shape = shapes_[i];
    shape.fd = fileno(sink->stream());
    shape.compose = compose;
    shape.values = values;
    shape.lineLength = length;
    shape.lineBytes = length + 2;
    shape.room = room;
    shape.perUnit = sink->linesPerFlush(room, shape.lineBytes);
    lanes_[i].sink = sink;
    lanes_[i].perUnit = shape.perUnit;
  };
  using lines::kCoordinatesLine, lines::kVelocityLine, lines::kVerticalTestLine;
  setLane(kCoordinates, &out.coordinates, &composeCoordinatesLine, kCoordinatesLine.columns.size(),
          kCompiledLength<kCoordinatesLine>, kCompiledRoom<kCoordinatesLine>);
  setLane(kVelocity, out.velocity, &composeFileLine<kVelocityLine>, kVelocityLine.columns.size(),
          kCompiledLength<kVelocityLine>, kCompiledRoom<kVelocityLine>);
  setLane(kVerticalTest, out.verticalTest, &composeFileLine<kVerticalTestLine>,
          kVerticalTestLine.columns.size(), kCompiledLength<kVerticalTestLine>,
          kCompiledRoom<kVerticalTestLine>);

  std::size_t capacity = 0;
  for (const LaneShape& shape : shapes_) capacity = std::max(capacity, shape.perUnit * shape.values);
  window_ = kUnitsPerThread * static_cast<std::size_t>(threads) + 1;
  const std::size_t units = window_ + kLanes;  // one open unit per file besides those in flight
  for (std::size_t i = 0; i < units; ++i) {
    auto unit = std::make_unique<Unit>();
    unit->values = std::make_unique_for_overwrite<double[]>(capacity);
    free_.push_back(unit.get());
    units_.push_back(std::move(unit));
  }
  for (std::size_t i = 0; i < kLanes; ++i) {
    if (lanes_[i].sink == nullptr) continue;
    lanes_[i].open = free_.back();
    free_.pop_back();
    lanes_[i].open->lane = i;
  }
}

FileLinesOnCores::~FileLinesOnCores() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void FileLinesOnCores::handOver(LaneState& lane) {
  // A file's first unit waits for every unit before it: had one of them failed, this file would
  // have been left as it was, uncut.
  if (lane.handedOver == 0) drain();
  while (inFlight_.size() >= window_) retireFront();
  Unit* unit = lane.open;
  unit->index = lane.handedOver++;
  unit->count = lane.openCount;
  unit->consoleBytes = console_.bytesWritten();
  unit->consoleLines = console_.linesWritten();
  for (std::size_t i = 0; i < kLanes; ++i) unit->lines[i] = lanes_[i].lines;
  unit->done = false;
  unit->failed = false;
  unit->written = 0;
  unit->error = 0;
  inFlight_.push_back(unit);
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(unit);
  }
  work_.notify_one();
  lane.open = free_.back();
  free_.pop_back();
  lane.open->lane = unit->lane;
  lane.openCount = 0;
}

void FileLinesOnCores::retireFront() {
  Unit* unit = inFlight_.front();
  {
    std::unique_lock lock(mutex_);
    if (!unit->done) {
      waiting_ = true;
      done_.wait(lock, [unit] { return unit->done; });
      waiting_ = false;
    }
  }
  if (unit->failed) fail(*unit);
  inFlight_.pop_front();
  free_.push_back(unit);
}

void FileLinesOnCores::drain() {
  while (!inFlight_.empty()) retireFront();
}

void FileLinesOnCores::waitForAll() {
  std::unique_lock lock(mutex_);
  waiting_ = true;
  for (const Unit* unit : inFlight_) done_.wait(lock, [unit] { return unit->done; });
  waiting_ = false;
}

void FileLinesOnCores::beforeConsoleWrite() {
  if (!finished_) drain();
}

void FileLinesOnCores::finish() {
  if (finished_) return;
  drain();
  finished_ = true;
  for (std::size_t i = 0; i < kLanes; ++i) {
    const LaneState& lane = lanes_[i];
    if (lane.sink != nullptr) giveBack(i, lane.handedOver, lane.lines, lane.open);
  }
}

void FileLinesOnCores::fail(const Unit& failed) {
  // No thread writes any more once every unit handed over is done; units after the failed one
  // may have written lines past it, which the cut of each file takes off again.
  waitForAll();
  finished_ = true;
  for (std::size_t i = 0; i < kLanes; ++i) {
    LaneState& lane = lanes_[i];
    if (lane.sink == nullptr) continue;
    if (i == failed.lane) {
      // The whole lines that reached the file; the sink drops the rest.
      const std::uint64_t first = failed.index * lane.perUnit;
      const std::uint64_t whole = failed.written / shapes_[i].lineBytes;
      lane.sink->countWrittenElsewhere(first + failed.count, (first + whole) * shapes_[i].lineBytes);
      continue;
    }
    // What the sink had written then (the units it had flushed) and had in its buffer: the lines
    // after its last flush lie in its next unit, handed over later or still open.
    const std::uint64_t lines = failed.lines[i];
    const std::uint64_t units = lines == 0 ? 0 : (lines - 1) / lane.perUnit;
    const Unit* from = lane.open;
    for (const Unit* u : inFlight_)
      if (u->lane == i && u->index == units) from = u;
    giveBack(i, units, lines, from);
  }
  console_.dropAfter(failed.consoleBytes, failed.consoleLines);
  throw OutputFailure(lanes_[failed.lane].sink->name(),
                      failed.error != 0 ? std::strerror(failed.error) : "write failed");
}

void FileLinesOnCores::giveBack(std::size_t i, std::uint64_t units, std::uint64_t lines, const Unit* from) {
  const LaneShape& shape = shapes_[i];
  TextSink& sink = *lanes_[i].sink;
  const std::uint64_t first = units * shape.perUnit;
  const std::uint64_t bytes = first * shape.lineBytes;
  sink.countWrittenElsewhere(first, bytes);
  // The sink writes on from there, through the stream.
  if (fseeko(sink.stream(), static_cast<off_t>(bytes), SEEK_SET) != 0)
    throw OutputFailure(sink.name(), std::strerror(errno));
  const double* values = from->values.get();
  for (std::uint64_t n = first; n < lines; ++n, values += shape.values) {
    char* line = sink.beginLine(shape.room);
    shape.compose(line, values);
    sink.finishLine(shape.lineLength);
  }
}

void FileLinesOnCores::work(std::vector<char>& text) {
  for (;;) {
    Unit* unit = nullptr;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      unit = jobs_.front();
      jobs_.pop_front();
    }
    const LaneShape shape = shapes_[unit->lane];
    char* line = text.data();
    const double* values = unit->values.get();
    for (std::size_t n = 0; n < unit->count; ++n, line += shape.lineBytes, values += shape.values)
      shape.compose(line, values);
    write(*unit, shape, text.data(), unit->count * shape.lineBytes);
    std::lock_guard lock(mutex_);
    unit->done = true;
    if (waiting_) done_.notify_one();
  }
}

void FileLinesOnCores::write(Unit& unit, const LaneShape& shape, const char* text, std::size_t bytes) {
  const auto at = static_cast<off_t>(unit.index * shape.perUnit * shape.lineBytes);
  // As the sink's stream writes: on until all is written or a write fails.
  std::size_t written = 0;
  while (written < bytes) {
    const ssize_t n = ::pwrite(shape.fd, text + written, bytes - written, at + static_cast<off_t>(written));
    if (n <= 0) {
      unit.failed = true;
      unit.error = n < 0 ? errno : 0;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  unit.written = written;
}

}  // namespace vantrix
