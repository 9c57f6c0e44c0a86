#include "report/CsvFile.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "report/RunMerger.h"
#include "runfiles/RunFileLayouts.h"
#include "runfiles/RunFileReader.h"

namespace vantrix::report {
namespace {

using runfiles::RunFileReader;

constexpr std::size_t kToTheEnd = std::numeric_limits<std::size_t>::max();

// Lines of each file before a stretch (or taken by it).
struct Lines {
  std::size_t coo = 0, vel = 0, test = 0;
  bool operator==(const Lines&) const = default;
};

// A file's line length (with its CR LF) and how many whole lines it has.
struct FileLines {
  std::size_t length = 0, count = 0;
};

FileLines fileLines(const std::string& path, const runfiles::RunFileLayout& layout) {
  FileLines lines;
  lines.length = layout.layout.length() + 2;
  if (path.empty()) return lines;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error) lines.count = static_cast<std::size_t>(size / lines.length);
  return lines;
}

std::unique_ptr<RunFileReader> openAt(const std::string& path, const runfiles::RunFileLayout& layout,
                                      std::size_t linesBefore, std::size_t blockSize) {
  if (path.empty()) return nullptr;
  auto reader =
      std::make_unique<RunFileReader>(path, layout.layout, runfiles::FieldCheck::LineOnly, blockSize);
  if (linesBefore > 0)
    reader->startAt(std::uint64_t{linesBefore} * (layout.layout.length() + 2), linesBefore);
  return reader;
}

// The rows from the lines `from` on, up to the row that holds coordinates line `cooEnd` (not
// taken), each handed to emit(row, quality). Returns the lines its rows took, from the file's
// start: where the next stretch begins.
template <typename Emit>
Lines mergeStretch(const CsvSources& in, Lines from, std::size_t cooEnd, std::size_t blockSize,
                   CsvCounts& counts, std::stop_token stop, Emit&& emit) {
  auto coo = openAt(in.coo, runfiles::coordinatesFile(), from.coo, blockSize);
  auto vel = openAt(in.vel, runfiles::velocitiesFile(), from.vel, blockSize);
  auto test = openAt(in.test, runfiles::verticalTestFile(), from.test, blockSize);
  RunMerger merger(coo.get(), vel.get(), test.get());
  MergedRow row;
  Lines at = from;
  // The stop request is looked at now and then (see writeTrack): a look costs a cache miss.
  constexpr std::size_t kRowsBetweenLooks = 4096;
  for (std::size_t rows = 0; (rows % kRowsBetweenLooks != 0 || !stop.stop_requested()) && merger.next(row);
       ++rows) {
    if (row.coo && at.coo == cooEnd) break;
    std::optional<QualitySample> q;
    if (row.coo) {
      const std::size_t index = at.coo++;
      if (in.quality != nullptr) q = in.quality->forLine(index, row.coo->fields[0].finite());
    }
    if (row.vel) ++at.vel;
    if (row.test) ++at.test;
    if (row.coo && !in.window.contains(row.coo->fields[0].finite())) row.coo = nullptr;
    if (row.vel && !in.window.contains(row.vel->fields[0].finite())) row.vel = nullptr;
    if (row.test && !in.window.contains(row.test->fields[0].finite())) row.test = nullptr;
    if (row.coo == nullptr) q.reset();
    if (q) ++counts.withQuality;
    if (row.coo || row.vel || row.test) emit(row, q ? &*q : nullptr);
  }
  counts.unpaired += merger.unpairedLines();
  return at;
}

// The text of a stretch's rows. Kept from stretch to stretch: memory given back and taken
// again would only grow the heap; pages never written are never touched.
class RowText {
 public:
  char* room(std::size_t n) {
    if (size_ - used_ < n) grow(used_ + n);
    return data_.get() + used_;
  }
  void wrote(std::size_t n) { used_ += n; }
  void clear() { used_ = 0; }
  std::string_view text() const { return {data_.get(), used_}; }
  void reserve(std::size_t size) {
    if (size > size_) grow(size);
  }

 private:
  void grow(std::size_t atLeast) {
    const std::size_t size = std::max(atLeast, 2 * size_);
    std::unique_ptr<char[]> bigger(new char[size]);
    if (used_ > 0) std::memcpy(bigger.get(), data_.get(), used_);
    data_ = std::move(bigger);
    size_ = size;
  }
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, used_ = 0;
};

// One stretch's rows, made by one thread and written by another. Cache-line aligned: its counts
// are written at every row while the stretches beside it are another thread's.
struct alignas(128) Stretch {
  Lines guess;  // where it starts, as guessed from the line counts
  Lines end;    // where its rows ended
  RowText* text = nullptr;
  std::size_t rows = 0;
  CsvCounts counts;
  std::exception_ptr error;
  bool done = false;

  void make(const CsvSources& in, Lines from, std::size_t cooEnd, CsvRows& format, std::stop_token stop) {
    text->clear();
    rows = 0;
    counts = {};
    constexpr std::size_t kReadBlock = std::size_t{1} << 20;
    end = mergeStretch(in, from, cooEnd, kReadBlock, counts, stop,
                       [&](const MergedRow& row, const QualitySample* q) {
                         char* start = text->room(CsvRows::kMaxRow);
                         text->wrote(static_cast<std::size_t>(format.row(row, q, start) - start));
                         ++rows;
                       });
  }
};

std::size_t positiveFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  return *end == '\0' && value > 0 ? static_cast<std::size_t>(value) : 0;
}

CsvCounts writeOnThreads(CsvWriter& csv, const CsvSources& in, const CsvThreads& plan, std::stop_token stop) {
  const FileLines coo = fileLines(in.coo, runfiles::coordinatesFile());
  const FileLines vel = fileLines(in.vel, runfiles::velocitiesFile());
  const FileLines test = fileLines(in.test, runfiles::verticalTestFile());
  const std::size_t n = plan.stretchLines;
  const std::size_t count = (coo.count + n - 1) / n;
  // A stretch's velocity and test lines as far from its coordinates lines as the files' counts
  // are from each other (a run's first step may write no velocity line).
  auto guessed = [&](std::size_t cooLine, const FileLines& other) {
    const auto at = static_cast<long long>(cooLine) + static_cast<long long>(other.count) -
                    static_cast<long long>(coo.count);
    return static_cast<std::size_t>(std::clamp(at, 0LL, static_cast<long long>(other.count)));
  };
  std::vector<Stretch> stretches(count);
  for (std::size_t s = 1; s < count; ++s)
    stretches[s].guess = {s * n, guessed(s * n, vel), guessed(s * n, test)};
  auto cooEnd = [&](std::size_t s) { return s + 1 < count ? (s + 1) * n : kToTheEnd; };

  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0, written = 0;
  bool quit = false;
  // Stretches made but not yet written are held in memory: so many at most, each in the text
  // buffer of its number modulo that (the stretch that had it before is written).
  const std::size_t ahead = static_cast<std::size_t>(plan.threads) + 2;
  std::vector<RowText> texts(ahead);
  for (RowText& text : texts) text.reserve(n * CsvRows::kMaxRow);
  auto work = [&](CsvRows format) {
    for (;;) {
      std::size_t s = 0;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return quit || next >= count || next < written + ahead; });
        if (quit || next >= count) return;
        s = next++;
      }
      Stretch& stretch = stretches[s];
      stretch.text = &texts[s % ahead];
      try {
        stretch.make(in, stretch.guess, cooEnd(s), format, stop);
      } catch (...) {
        stretch.error = std::current_exception();
      }
      {
        std::lock_guard lock(mutex);
        stretch.done = true;
      }
      changed.notify_all();
    }
  };
  std::vector<std::jthread> threads;
  // Leaving (done, stopped or on an error) lets the threads go before they are joined.
  struct Quit {
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& quit;
    ~Quit() {
      {
        std::lock_guard lock(mutex);
        quit = true;
      }
      changed.notify_all();
    }
  };
  for (int t = 0; t < plan.threads; ++t) threads.emplace_back(work, csv.rowFormat());
  Quit release{mutex, changed, quit};

  CsvCounts counts;
  CsvRows format = csv.rowFormat();
  Lines at;
  for (std::size_t s = 0; s < count; ++s) {
    Stretch& stretch = stretches[s];
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return stretch.done; });
    }
    if (stop.stop_requested()) break;
    // A stretch that started elsewhere than the one before ended is made again from there (its
    // error, if it had one, may have come from the wrong start).
    if (!(stretch.guess == at)) {
      stretch.error = nullptr;
      stretch.text = &texts[s % ahead];
      stretch.make(in, at, cooEnd(s), format, stop);
    }
    if (stretch.error) std::rethrow_exception(stretch.error);
    csv.addRows(stretch.text->text(), stretch.rows);
    counts.unpaired += stretch.counts.unpaired;
    counts.withQuality += stretch.counts.withQuality;
    at = stretch.end;
    {
      std::lock_guard lock(mutex);
      written = s + 1;
    }
    changed.notify_all();
  }
  return counts;
}

}  // namespace

CsvThreads csvThreadsForMachine() {
  CsvThreads plan;
  cpu_set_t set;
  CPU_ZERO(&set);
  const int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  // The report runs six readers and the recording's record loop at once: the CSV's helpers only
  // pay where processors are left for them.
  plan.threads = processors >= 12 ? 3 : processors >= 8 ? 2 : 1;
  if (const std::size_t threads = positiveFromEnvironment("VANTRIX_REPORT_CSV_THREADS"); threads > 0)
    plan.threads = static_cast<int>(std::min<std::size_t>(threads, 8));
  if (const std::size_t lines = positiveFromEnvironment("VANTRIX_REPORT_CSV_STRETCH"); lines > 0)
    plan.stretchLines = lines;
  return plan;
}

CsvCounts writeCsv(CsvWriter& csv, const CsvSources& sources, const CsvThreads& threads,
                   std::stop_token stop) {
  const FileLines coo = fileLines(sources.coo, runfiles::coordinatesFile());
  if (threads.threads > 1 && threads.stretchLines > 0 && coo.count > threads.stretchLines)
    return writeOnThreads(csv, sources, threads, stop);
  CsvCounts counts;
  constexpr std::size_t kReadBlock = std::size_t{1} << 22;
  mergeStretch(sources, Lines{}, kToTheEnd, kReadBlock, counts, stop,
               [&](const MergedRow& row, const QualitySample* q) { csv.add(row, q); });
  return counts;
}

}  // namespace vantrix::report
