#include "run/Run.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <variant>

#include "buslog/BusLogReader.h"
#include "decode/Navigation.h"
#include "decode/TimeMark.h"
#include "lines/ConsoleLines.h"
#include "lines/FileLines.h"
#include "output/RunOutputs.h"
#include "output/RunSummary.h"
#include "output/SampleStage.h"
#include "run/CoreRun.h"
#include "run/ProgressLine.h"
#include "run/RunFiles.h"
#include "state/RunState.h"
#include "text/DescribedLine.h"
#include "text/LineLayout.h"

namespace vantrix {
namespace {

const ParsedLine<lines::kBannerTitleLine> kBannerTitle;
const ParsedLine<lines::kBannerLine> kBannerParameters;

void report(std::FILE* errors, const std::string& message) {
  std::fprintf(errors, "vantrix: %s\n", message.c_str());
  std::fflush(errors);
}

// Output that stopped at GPS midnight changes no line of the console or the files, but a run that
// lost the rest of its day is not silent: one warning, in a wording that tools may rely on.
void warnOfMidnightStop(const RunState& run, std::FILE* errors) {
  const MidnightStop& stop = run.stage.midnightStop;
  if (!stop.happened) return;
  std::fprintf(errors,
               "vantrix: warning: GPS time of day passed midnight at sample time %.7f h, after the output "
               "step at time of day %.7f h: no output step comes until the time of day is past that again "
               "(the output interval counts time of day)\n",
               stop.sampleTime, stop.lastStepTimeOfDay);
  std::fflush(errors);
}

// Before a run ends on a failure, the console lines written so far go out; a console that
// cannot take them is reported too, and the failure's own message still follows.
void flushConsoleBeforeFailure(TextSink& console, std::FILE* errors) {
  try {
    console.flush();
  } catch (const OutputFailure& failure) {
    report(errors, failure.what());
  }
}

using OutputFiles = std::array<std::optional<OutputFile>*, 3>;

// After a failure, every output file still gets the lines made for it and is cut after them, so
// that none holds this run's lines followed by an earlier run's; a file that failed is cut after
// the last whole line that reached it. Failures other than that of `failedFile` (already
// reported) are reported too.
void closeAfterFailure(const OutputFiles& files, const std::string& failedFile, std::FILE* errors) {
  for (std::optional<OutputFile>* file : files) {
    if (!*file) continue;
    try {
      (*file)->close();
    } catch (const OutputFailure& another) {
      if (another.file() != failedFile) report(errors, another.what());
    }
  }
}

}  // namespace

void writeBanner(TextSink& console, const RunSetup& setup) {
  kBannerTitle.write(console);
  kBannerParameters.write(console, setup.parameters.outputInterval, std::string_view(setup.recordingName));
}

void runRecordLoop(RunState& run, BusLogReader& reader, RunOutputs& out, ProgressLine* progress) {
  // The clock is looked at only every few hundred messages: far more often than the line is
  // redrawn, and too seldom to cost time.
  constexpr int kMessagesBetweenProgress = 256;
  int untilProgress = kMessagesBetweenProgress;
  // The record stream passes over the messages that are neither wanted nor time marks.
  while (reader.nextMessageToDispatch(run, out.console)) {
    if (progress != nullptr && --untilProgress == 0) {
      untilProgress = kMessagesBetweenProgress;
      progress->update(reader.bytesConsumed(),
                       run.clock.firstSamplePending ? std::nullopt : std::optional<double>(run.stage.thr));
    }
    const std::int8_t sub = run.message.subaddress;
    const int words = run.message.payloadWords();
    SampleSource source = SampleSource::OtherWanted;
    if (sub == kTimeMarkSubaddress) {
      if (!decodeTimeMark(reader, run, out.console, words)) break;
      continue;
    }
    if (sub == kNavigationSubaddress17 || sub == kNavigationSubaddress29) {
      if (!decodeNavigation(reader, run, words)) break;
      source = SampleSource::Navigation;
    }
    // Another wanted subaddress goes to the sample stage with the latest navigation values; its
    // payload is not consumed.
    if (!processSample(run, out, source)) break;
  }
}

namespace {

// The run's files once connected: the recording open for reading, and the output files open,
// locked for this run and not yet written to.
struct ConnectedFiles {
  FileHandle recording;
  std::optional<OutputFile> coordinates, velocity, verticalTest;

  OutputFiles outputs() { return {&coordinates, &velocity, &verticalTest}; }
};

// Connects one output file of `files`; the message when it cannot be, nothing when it is.
std::optional<std::string> connectOutput(const lines::LineDescription& line, std::optional<OutputFile>& file,
                                         ConnectedFiles& files, const std::string& recordingName) {
  const std::string name(line.name);
  OpenResult output = openOutputFile(name);
  if (!output.ok()) return "cannot open " + name + ": " + output.reason();
  FileHandle handle = output.take();
  if (sameFile(handle.get(), files.recording.get()))
    return "the recording '" + recordingName + "' is the output file " + name + ": it would be overwritten";
  for (std::optional<OutputFile>* other : files.outputs())
    if (*other && sameFile(handle.get(), (*other)->stream()))
      return name + " is the same file as " + (*other)->sink().name();
  // Two runs in one folder would mix their lines, and the shorter would cut the longer's file.
  if (!lockForThisRun(handle.get())) return name + " is in use by another run";
  file.emplace(name, std::move(handle));
  return std::nullopt;
}

// Opens the recording, then the output files the run writes, in that order; the message of the
// first that cannot be connected. Nothing is written to any file before all are connected.
std::variant<ConnectedFiles, std::string> connectFiles(const RunSetup& setup) {
  const std::string recordingName = setup.fileName();
  ConnectedFiles files;
  OpenResult opened = openRecording(recordingName);
  if (!opened.ok()) return "cannot open recording '" + recordingName + "': " + opened.reason();
  files.recording = opened.take();
  if (auto why = connectOutput(lines::kCoordinatesLine, files.coordinates, files, recordingName)) return *why;
  if (setup.parameters.velocityOutput) {
    if (auto why = connectOutput(lines::kVelocityLine, files.velocity, files, recordingName)) return *why;
    if (auto why = connectOutput(lines::kVerticalTestLine, files.verticalTest, files, recordingName))
      return *why;
  }
  return files;
}

// A failure that ends the run before its summary: the console lines so far, then the message.
int failBeforeSummary(TextSink& console, std::FILE* errors, const std::string& message) {
  flushConsoleBeforeFailure(console, errors);
  report(errors, message);
  return kExitFailure;
}

void closeOutputs(ConnectedFiles& files) {
  for (std::optional<OutputFile>* file : files.outputs())
    if (*file) (*file)->close();
}

// Runs the record loop over the connected files, closes them and writes the summary. Throws
// OutputFailure when a file or the console cannot be written or cut.
int runAndClose(const RunSetup& setup, ConnectedFiles& files, TextSink& console, std::FILE* errors,
                std::optional<ProgressLine>& progress) {
  auto run = std::make_unique<RunState>(setup.parameters);
  RunOutputs out{console, files.coordinates->sink(), files.velocity ? &files.velocity->sink() : nullptr,
                 files.verticalTest ? &files.verticalTest->sink() : nullptr};
  progress = ProgressLine::start(errors, files.recording.get());
  if (progress) console.setBeforeWrite([&progress] { progress->erase(); });
  std::optional<BusLogReader::ReadFailure> readFailure;
  if (!runRecordLoopOnCores(*run, files.recording.get(), out, progress ? &*progress : nullptr,
                            coreRunOptionsFromEnvironment(), readFailure)) {
    BusLogReader reader(files.recording.get());
    runRecordLoop(*run, reader, out, progress ? &*progress : nullptr);
    readFailure = reader.readFailure();
  }  // the reader's helper threads are stopped here, before the recording is closed
  files.recording.reset();
  if (progress) progress->erase();
  warnOfMidnightStop(*run, errors);

  if (readFailure) {
    // Not the end of the recording: the run stops with the lines written before the failure,
    // the files cut after them, and no summary.
    flushConsoleBeforeFailure(console, errors);
    report(errors, "cannot read recording '" + setup.fileName() + "' at byte " +
                       std::to_string(readFailure->byte) + ": " + std::strerror(readFailure->error));
    closeOutputs(files);
    return kExitFailure;
  }
  // The files are complete and cut before the summary, so a summary is never followed by a
  // failure to save the run's lines.
  closeOutputs(files);
  writeSummary(*run, console);
  console.flush();
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw OutputFailure(console.name(), "write failed");
  return kExitSuccess;
}

}  // namespace

int runProgram(const ByteSource& input, TextSink& console, std::FILE* errors) {
  auto dialog = readDialog(input);
  if (auto* bad = std::get_if<DialogError>(&dialog)) {
    report(errors, "bad console input: " + bad->message);
    return kExitBadInput;
  }
  const RunSetup& setup = std::get<RunSetup>(dialog);

  std::optional<ConnectedFiles> files;
  std::optional<ProgressLine> progress;
  // The console clears the progress line off the terminal before it writes there.
  struct ProgressOnConsole {
    TextSink& console;
    ~ProgressOnConsole() { console.setBeforeWrite(nullptr); }
  } progressOnConsole{console};
  try {
    writeBanner(console, setup);
    auto connected = connectFiles(setup);
    if (auto* why = std::get_if<std::string>(&connected)) return failBeforeSummary(console, errors, *why);
    files.emplace(std::move(std::get<ConnectedFiles>(connected)));
    return runAndClose(setup, *files, console, errors, progress);
  } catch (const OutputFailure& failure) {
    if (progress) progress->erase();
    // The lines written before a file failed still reach standard output; no summary follows.
    if (failure.file() != console.name()) flushConsoleBeforeFailure(console, errors);
    report(errors, failure.what());
    if (files) closeAfterFailure(files->outputs(), failure.file(), errors);
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    // As for any failure: the console lines so far, the message, the files closed and cut. Memory
    // this tight may fail again on the way; the message has been given by then.
    try {
      if (progress) progress->erase();
      flushConsoleBeforeFailure(console, errors);
      report(errors, kOutOfMemory);
      if (files) closeAfterFailure(files->outputs(), {}, errors);
    } catch (const std::bad_alloc&) {
    }
    return kExitFailure;
  }
}

}  // namespace vantrix
