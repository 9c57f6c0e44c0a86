#include "run/Run.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "buslog/BusLogReader.h"
#include "decode/Navigation.h"
#include "decode/TimeMark.h"
#include "output/RunOutputs.h"
#include "output/RunSummary.h"
#include "output/SampleStage.h"
#include "run/ProgressLine.h"
#include "run/RunFiles.h"
#include "state/RunState.h"
#include "text/LineLayout.h"

namespace vantrix {
namespace {

const char* const kCoordinatesFile = "vantrix.coo";
const char* const kVelocityFile = "vantrix.vel";
const char* const kVerticalTestFile = "test.vel";

const LineLayout kBannerTitle = LineLayout::parse(R"(" --- VANTRIX ---")");
// EGI: the embedded GPS/INS navigation unit whose bus traffic the recording holds.
const LineLayout kBannerParameters =
    LineLayout::parse(R"(" data output at:", F5.2, " sec, EGI file: ", A36)");

void report(std::FILE* errors, const std::string& message) {
  std::fprintf(errors, "vantrix: %s\n", message.c_str());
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

// After `failure`, every other output file still gets the lines made for it and is cut after
// them, so that none holds this run's lines followed by an earlier run's; the failed one is cut
// after the last whole line that reached it. Further failures are reported too.
void closeAfterFailure(const OutputFiles& files, const OutputFailure& failure, std::FILE* errors) {
  for (std::optional<OutputFile>* file : files) {
    if (!*file) continue;
    try {
      (*file)->close();
    } catch (const OutputFailure& another) {
      if (another.file() != failure.file()) report(errors, another.what());
    }
  }
}

}  // namespace

void writeBanner(TextSink& console, const RunSetup& setup) {
  writeLayout(console, kBannerTitle, {});
  writeLayout(console, kBannerParameters,
              {setup.parameters.outputInterval, std::string_view(setup.recordingName)});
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

int runProgram(const ByteSource& input, TextSink& console, std::FILE* errors) {
  auto dialog = readDialog(input);
  if (auto* bad = std::get_if<DialogError>(&dialog)) {
    report(errors, "bad console input: " + bad->message);
    return kExitBadInput;
  }
  const RunSetup& setup = std::get<RunSetup>(dialog);
  const RunParameters& params = setup.parameters;

  std::optional<OutputFile> coordinates, velocity, verticalTest;
  const OutputFiles outputFiles = {&coordinates, &velocity, &verticalTest};
  std::optional<ProgressLine> progress;
  // The console clears the progress line off the terminal before it writes there.
  struct ProgressOnConsole {
    TextSink& console;
    ~ProgressOnConsole() { console.setBeforeWrite(nullptr); }
  } progressOnConsole{console};
  try {
    writeBanner(console, setup);
    auto fail = [&](const std::string& message) {
      flushConsoleBeforeFailure(console, errors);
      report(errors, message);
      return kExitFailure;
    };
    const std::string recordingName = setup.fileName();
    OpenResult opened = openRecording(recordingName);
    if (!opened.ok()) return fail("cannot open recording '" + recordingName + "': " + opened.reason());
    FileHandle recording = opened.take();
    // Connects one output file; the message when it cannot be, nothing when it is. Nothing is
    // written to any file before all are connected.
    auto connect = [&](const char* name, std::optional<OutputFile>& file) -> std::optional<std::string> {
      OpenResult output = openOutputFile(name);
      if (!output.ok()) return "cannot open " + std::string(name) + ": " + output.reason();
      FileHandle handle = output.take();
      if (sameFile(handle.get(), recording.get()))
        return "the recording '" + recordingName + "' is the output file " + name +
               ": it would be overwritten";
      for (std::optional<OutputFile>* other : outputFiles)
        if (*other && sameFile(handle.get(), (*other)->stream()))
          return std::string(name) + " is the same file as " + (*other)->sink().name();
      // Two runs in one folder would mix their lines, and the shorter would cut the longer's file.
      if (!lockForThisRun(handle.get())) return std::string(name) + " is in use by another run";
      file.emplace(name, std::move(handle));
      return std::nullopt;
    };
    if (auto why = connect(kCoordinatesFile, coordinates)) return fail(*why);
    if (params.velocityOutput) {
      if (auto why = connect(kVelocityFile, velocity)) return fail(*why);
      if (auto why = connect(kVerticalTestFile, verticalTest)) return fail(*why);
    }

    auto run = std::make_unique<RunState>(params);
    RunOutputs out{console, coordinates->sink(), velocity ? &velocity->sink() : nullptr,
                   verticalTest ? &verticalTest->sink() : nullptr};
    progress = ProgressLine::start(errors, recording.get());
    if (progress) console.setBeforeWrite([&progress] { progress->erase(); });
    std::optional<BusLogReader::ReadFailure> readFailure;
    {
      BusLogReader reader(recording.get());
      runRecordLoop(*run, reader, out, progress ? &*progress : nullptr);
      readFailure = reader.readFailure();
    }  // the reader's helper thread is stopped here, before the recording is closed
    recording.reset();
    if (progress) progress->erase();

    auto closeOutputs = [&] {
      for (std::optional<OutputFile>* file : outputFiles)
        if (*file) (*file)->close();
    };
    if (readFailure) {
      // Not the end of the recording: the run stops with the lines written before the failure,
      // the files cut after them, and no summary.
      flushConsoleBeforeFailure(console, errors);
      report(errors, "cannot read recording '" + recordingName + "' at byte " +
                         std::to_string(readFailure->byte) + ": " + std::strerror(readFailure->error));
      closeOutputs();
      return kExitFailure;
    }
    // The files are complete and cut before the summary, so a summary is never followed by a
    // failure to save the run's lines.
    closeOutputs();
    writeSummary(*run, console);
    console.flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw OutputFailure(console.name(), "write failed");
  } catch (const OutputFailure& failure) {
    if (progress) progress->erase();
    // The lines written before a file failed still reach standard output; no summary follows.
    if (failure.file() != console.name()) flushConsoleBeforeFailure(console, errors);
    report(errors, failure.what());
    closeAfterFailure(outputFiles, failure, errors);
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace vantrix
