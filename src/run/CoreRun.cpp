#include "run/CoreRun.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "buslog/ChunkPool.h"
#include "buslog/RecordSteps.h"
#include "decode/Navigation.h"
#include "decode/TimeMark.h"
#include "lines/ConsoleLines.h"
#include "output/FileLinesOnCores.h"
#include "output/RunOutputs.h"
#include "output/SampleStage.h"
#include "run/ProgressLine.h"
#include "run/SampleBatch.h"
#include "state/RunState.h"
#include "text/LineLayout.h"

namespace vantrix {
namespace {

using namespace recordstep;

constexpr std::int64_t kHeaderWords = kRecordHeaderWords + kMessageHeaderWords;

// A whole number from 1 on in the environment variable `name`; 0 when unset or anything else.
std::int64_t positiveFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  return *end == '\0' && value > 0 ? value : 0;
}

// One pass of the record loop on one thread (run/Run's runRecordLoop): the next dispatched message
// through the record stream, its decoder and the sample stage. `header` is where its record
// began. False when the loop ends.
bool streamStep(RunState& run, BusLogReader& reader, RunOutputs& out, std::int64_t& header) {
  if (!reader.nextMessageToDispatch(run, out.console)) return false;
  header = reader.irec() - kHeaderWords;
  const std::int8_t sub = run.message.subaddress;
  const int words = run.message.payloadWords();
  if (sub == kTimeMarkSubaddress) return decodeTimeMark(reader, run, out.console, words);
  SampleSource source = SampleSource::OtherWanted;
  if (sub == kNavigationSubaddress17 || sub == kNavigationSubaddress29) {
    if (!decodeNavigation(reader, run, words)) return false;
    source = SampleSource::Navigation;
  }
  return processSample(run, out, source);
}

void addPassed(RunStatistics& stats, const PassedCounts& c) {
  stats.messageCount += c.all;
  stats.countSub6 += c.sub6;
  stats.countSub16 += c.sub16;
  stats.countSub17 += c.sub17;
  stats.countSub29 += c.sub29;
}

// A rejected record header, as the record stream handles it once the run is past its start (the
// first day no longer follows the headers).
void takeRejected(RunState& run, TextSink& console, const ChunkWalk& walk, std::int64_t position) {
  const StoredWord* w = walk.at(position);
  split(w[recordword::kDayHour], run.record.day, run.record.hour);
  const std::int16_t sync1 = littleEndianSigned(w[recordword::kSync1]);
  const std::int16_t sync2 = littleEndianSigned(w[recordword::kSync2]);
  const std::int64_t irec = position + kRecordHeaderWords;  // the header's 12th word, numbered from 1
  writeList(console, {lines::kRejectionText, irec, lines::kRejectionSyncText, sync1, sync2});
  run.record.sync1 = sync1;
  run.record.sync2 = sync2;
}

// The record headers of the dispatched messages are taken lazily: the decoders and the sample
// stage read only the day offset and the console-line flag of them, so the headers of the last
// dispatched record are set only before anything else reads them.
class TakenEvents {
 public:
  TakenEvents(RunState& run, RunOutputs& out, const ChunkWalk& walk) : run_(run), out_(out), walk_(walk) {}
  ~TakenEvents() { settle(); }
  TakenEvents(const TakenEvents&) = delete;
  TakenEvents& operator=(const TakenEvents&) = delete;

  // A dispatched message whose record lies whole in the chunk; false when the run stops.
  bool dispatched(std::int64_t position) {
    const StoredWord* w = walk_.at(position);
    const StoredWord* m = w + kRecordHeaderWords;
    const StoredWord subaddressAndCount = m[messageword::kSubaddressAndCount];
    const auto subaddress = static_cast<std::int8_t>(subaddressAndCount.b1);
    countMessage(run_.stats, subaddress);
    pending_ = w;
    const int words = subaddressAndCount.b2;  // as unsigned, as payloadWords() takes it
    if (subaddress == kTimeMarkSubaddress) {
      // The PC time of this header stays the run's current time until a sample replaces it.
      pendingSetsTime_ = true;
      decodeTimeMarkWords(run_, out_.console, m + kMessageHeaderWords, words);
      return true;
    }
    pendingSetsTime_ = false;
    run_.clock.dayOffsetHours =
        dayOffsetHours(static_cast<std::int8_t>(w[recordword::kDayHour].b1), run_.clock.firstDay);
    run_.clock.consoleLineDue = consoleLineDue(run_.stats);
    SampleSource source = SampleSource::OtherWanted;
    if (subaddress == kNavigationSubaddress17 || subaddress == kNavigationSubaddress29) {
      decodeNavigationWords(run_, m + kMessageHeaderWords, words);
      source = SampleSource::Navigation;
    }
    return processSample(run_, out_, source);
  }

  // The state a record passed over leaves: its headers and the PC time.
  void passed(std::int64_t position) {
    pending_ = nullptr;
    const StoredWord* w = walk_.at(position);
    takeRecordHeader(run_, w);
    takeMessageHeader(run_.message, w + kRecordHeaderWords);
    run_.clock.consoleLineDue = consoleLineDue(run_.stats);
  }

  // Quiet samples a batch took (run/SampleBatch), the last one's record at `record`: as dispatched()
  // leaves a navigation message.
  void batchTaken(const StoredWord* record) {
    pending_ = record;
    pendingSetsTime_ = false;
  }

  void rejected(std::int64_t position) {
    settle();
    takeRejected(run_, out_.console, walk_, position);
  }

  // The headers of the last dispatched record, as the record stream leaves them.
  void settle() {
    if (pending_ == nullptr) return;
    if (pendingSetsTime_) {
      takeRecordHeader(run_, pending_);
    } else {
      decodeRecordHeader(pending_, run_.record);  // the sample stage has set the time since
    }
    takeMessageHeader(run_.message, pending_ + kRecordHeaderWords);
    run_.clock.consoleLineDue = consoleLineDue(run_.stats);
    pending_ = nullptr;
  }

 private:
  RunState& run_;
  RunOutputs& out_;
  const ChunkWalk& walk_;
  const StoredWord* pending_ = nullptr;
  bool pendingSetsTime_ = false;
};

// The walk's records from event `first` on, and what it passed over after the last; the counts
// and the record passed over before event `first` only with `withBefore` (they belong to the
// walk's own start). False when the run stops.
bool takeEvents(RunState& run, RunOutputs& out, const ChunkWalk& walk, std::size_t first, bool withBefore) {
  TakenEvents taken(run, out, walk);
  const std::size_t n = walk.events.size();
  // The observer is told of every sample, so with one none is quiet.
  const bool batches = walk.samples.size() == n && out.observer == nullptr;
  // A batch costs a little to start and to end, and one tried at a sample that is not quiet takes
  // nothing. After a few short or empty batches in a row (short output intervals: most samples
  // make an output step) they are tried ever more rarely, at most 64 samples apart; a long one
  // starts afresh. Either way each sample gets the same state.
  constexpr std::size_t kLongBatch = 4;
  int shortTries = 0;
  std::size_t nextTry = first;
  for (std::size_t i = first; i < n; ++i) {
    if (batches && i >= nextTry && walk.samples[i].whole) {
      const SampleBatch batch = takeQuietSamples(run, walk, i, i != first || withBefore);
      if (batch.taken >= kLongBatch)
        shortTries = 0;
      else if (shortTries < 7)
        ++shortTries;
      const std::size_t after = i + (batch.taken > 0 ? batch.taken : 1);
      nextTry = after + (shortTries > 0 ? (std::size_t{1} << (shortTries - 1)) - 1 : 0);
      if (batch.taken > 0) {
        taken.batchTaken(batch.lastRecord);
        i += batch.taken - 1;
        continue;
      }
    }
    const ChunkEvent& e = walk.events[i];
    // The records ahead lie in memory another core has just written.
    if (i + 4 < n) {
      const auto* ahead = reinterpret_cast<const char*>(walk.at(walk.events[i + 4].position));
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    const bool before = i != first || withBefore;
    if (before) addPassed(run.stats, e.passed);
    if (e.rejected) {
      if (before && e.lastPassed >= 0) taken.passed(e.lastPassed);
      taken.rejected(e.position);
    } else if (!taken.dispatched(e.position)) {
      return false;
    }
  }
  if (first < n || withBefore) {
    addPassed(run.stats, walk.tailPassed);
    if (walk.tailLastPassed >= 0) taken.passed(walk.tailLastPassed);
  }
  return true;
}

// The event of `walk` at record `position`; -1 when none.
std::int64_t eventAt(const ChunkWalk& walk, std::int64_t position) {
  const auto it = std::lower_bound(walk.events.begin(), walk.events.end(), position,
                                   [](const ChunkEvent& e, std::int64_t p) { return e.position < p; });
  return it != walk.events.end() && it->position == position ? it - walk.events.begin() : -1;
}

// The loop once the run is past its start, from `at`.
void loopOverChunks(RunState& run, BusLogReader& reader, RunOutputs& out, ProgressLine* progress,
                    ChunkPool& pool, ChunkExit at) {
  auto showProgress = [&](std::int64_t position) {
    if (progress != nullptr)
      progress->update(static_cast<std::uint64_t>(position) * kBytesPerWord, run.stage.thr);
  };
  for (;;) {
    const std::int64_t chunk = pool.chunkOf(at.position);
    const ChunkWalk* walk = chunk <= pool.lastChunk() ? &pool.take(chunk) : nullptr;
    if (walk != nullptr) showProgress(at.position);
    if (at.kind == ChunkExit::Scanning) {
      // A chunk read whole and holding no sync word is scanned at once; the first sync word at or
      // after the scan's start is where the next record begins.
      if (walk != nullptr && walk->available >= walk->end) {
        if (walk->firstSync < 0) {
          at.position = std::max(at.position, walk->end);
          continue;
        }
        if (walk->firstSync >= at.position) {
          at = ChunkExit{ChunkExit::AtRecord, walk->firstSync, false};
          continue;
        }
      }
      reader.restartAt(at.position);
      if (!reader.scanForSync()) return;
      reader.skipWords(-1);  // the next record header begins with the sync word found
      at = ChunkExit{ChunkExit::AtRecord, reader.irec(), false};
      continue;
    }
    if (walk != nullptr && !at.unsettled) {
      // The run's chain meets the walk's at the walk's start or at a record it noted.
      std::int64_t first = -1;
      bool withBefore = false;
      if (walk->chainStart == at.position) {
        first = 0;
        withBefore = true;
      } else {
        first = eventAt(*walk, at.position);
      }
      if (first >= 0) {
        if (!takeEvents(run, out, *walk, static_cast<std::size_t>(first), withBefore)) return;
        at = walk->exit;
        if (!at.unsettled) continue;
      }
    }
    // The record stream walks on until a dispatched record is one a walk noted.
    reader.restartAt(at.position);
    for (;;) {
      std::int64_t header = 0;
      if (!streamStep(run, reader, out, header)) return;
      const std::int64_t c = pool.chunkOf(header);
      if (c > pool.lastChunk()) continue;
      const ChunkWalk& w = pool.take(c);
      const std::int64_t e = eventAt(w, header);
      if (e < 0) continue;
      if (!takeEvents(run, out, w, static_cast<std::size_t>(e) + 1, true)) return;
      at = w.exit;
      break;
    }
  }
}

// While other cores write the files: the sample stage hands their lines over, and the console
// waits for the lines handed over before each write (output/FileLinesOnCores.h).
class FileLinesHook {
 public:
  FileLinesHook(RunOutputs& out, FileLinesOnCores* lines) : out_(out), before_(out.console.beforeWrite()) {
    if (lines == nullptr) return;
    out_.console.setBeforeWrite([lines, before = before_] {
      lines->beforeConsoleWrite();
      if (before) before();
    });
    out_.linesOnCores = lines;
  }
  ~FileLinesHook() {
    if (out_.linesOnCores == nullptr) return;
    out_.linesOnCores = nullptr;
    out_.console.setBeforeWrite(before_);
  }
  FileLinesHook(const FileLinesHook&) = delete;
  FileLinesHook& operator=(const FileLinesHook&) = delete;

 private:
  RunOutputs& out_;
  std::function<void()> before_;
};

// Whether the workers decode the samples' fields for batches of quiet samples: not when the
// output interval makes every sample an output step (at most a millisecond), nor with an
// observer, which is told of every sample.
bool batchesForRun(const RunState& run, const RunOutputs& out, const CoreRunOptions& options) {
  return options.sampleBatches && out.observer == nullptr && stepThreshold(run.params.outputInterval) > 0;
}

}  // namespace

int threadsForRun() {
  if (const std::int64_t asked = positiveFromEnvironment("VANTRIX_THREADS"); asked > 0)
    return static_cast<int>(std::min<std::int64_t>(asked, kMostThreads));
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int processors = CPU_COUNT(&set);
  // On two processors the loop on one thread already keeps both busy (its read-ahead helper on
  // the second), and measured no slower than a worker beside the main thread.
  return processors < kFewestProcessorsForWorkers ? 1 : std::min(processors, kMostThreads);
}

CoreRunOptions coreRunOptionsFromEnvironment() {
  CoreRunOptions options;
  options.threads = threadsForRun();
  if (const std::int64_t words = positiveFromEnvironment("VANTRIX_CHUNK_WORDS"); words > 0) {
    constexpr std::int64_t kLargestChunkWords = std::int64_t{1}
                                                << 30;  // a buffer's size stays far from overflow
    options.chunkWords = std::min(words, kLargestChunkWords);
    options.smallestBytes = 0;
  }
  return options;
}

bool runRecordLoopOnCores(RunState& run, std::FILE* recording, RunOutputs& out, ProgressLine* progress,
                          const CoreRunOptions& options, std::optional<BusLogReader::ReadFailure>& failure) {
  if (options.threads < 2) return false;
  const int fd = fileno(recording);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < options.smallestBytes)
    return false;
  std::unique_ptr<ChunkPool> pool;
  try {
    pool = std::make_unique<ChunkPool>(fd, static_cast<std::int64_t>(st.st_size), options.chunkWords,
                                       options.threads - 1, run.params.wantedSubaddress,
                                       batchesForRun(run, out, options) ? &decodeChunkSamples : nullptr);
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The start of the run (date lines, the listing, the first day following the headers) goes
  // through the record stream, read ahead as on one thread: a recording that never gets past its
  // start (no navigation message) is walked so to its end. Past the start, the stream reads only
  // the stretches it walks, on this thread.
  const std::unique_ptr<FileLinesOnCores> onCores =
      out.fileLines ? FileLinesOnCores::start(out, options.threads - 1) : nullptr;
  const FileLinesHook hook(out, onCores.get());
  BusLogReader reader(recording, BusLogReader::kDefaultBlockWords, BusLogReader::Reading::Ahead);
  auto pastStart = [&] {
    return !run.clock.firstSamplePending && listingDone(run.stats) && firstDayFixed(run.stats);
  };
  try {
    bool going = true;
    while (going && !pastStart()) {
      std::int64_t header = 0;
      going = streamStep(run, reader, out, header);
    }
    reader.stopReading();
    if (going)
      loopOverChunks(run, reader, out, progress, *pool, ChunkExit{ChunkExit::AtRecord, reader.irec(), false});
    if (onCores) onCores->finish();
  } catch (...) {
    // The files hold what the sinks alone would hold at this point, or at an earlier failure of
    // theirs, which is then the one thrown.
    if (onCores) onCores->finish();
    throw;
  }
  pool.reset();
  failure = reader.readFailure();
  return true;
}

}  // namespace vantrix
