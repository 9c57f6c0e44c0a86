#include "run/Run.h"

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

}  // namespace

void writeBanner(TextSink& console, const RunSetup& setup) {
  writeLayout(console, kBannerTitle, {});
  writeLayout(console, kBannerParameters,
              {setup.parameters.outputInterval, std::string_view(setup.recordingName)});
}

void runRecordLoop(RunState& run, BusLogReader& reader, RunOutputs& out) {
  // The record stream passes over the messages that are neither wanted nor time marks.
  while (reader.nextMessageToDispatch(run, out.console)) {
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

int runProgram(const LineSource& input, TextSink& console, std::FILE* errors) {
  auto dialog = readDialog(input);
  if (auto* bad = std::get_if<DialogError>(&dialog)) {
    report(errors, "bad console input: " + bad->message);
    return kExitBadInput;
  }
  const RunSetup& setup = std::get<RunSetup>(dialog);
  const RunParameters& params = setup.parameters;

  std::optional<OutputFile> coordinates, velocity, verticalTest;
  try {
    writeBanner(console, setup);
    auto fail = [&](const std::string& name, const std::string& why) {
      flushConsoleBeforeFailure(console, errors);
      report(errors, "cannot open " + name + ": " + why);
      return kExitFailure;
    };
    const std::string recordingName = setup.fileName();
    OpenResult opened = openRecording(recordingName);
    if (!opened.ok()) return fail("recording '" + recordingName + "'", opened.reason());
    FileHandle recording = opened.take();
    // The system's reason when the file cannot be connected, nothing when it is.
    auto connect = [&](const char* name, std::optional<OutputFile>& file) -> std::optional<std::string> {
      OpenResult output = openOutputFile(name);
      if (!output.ok()) return output.reason();
      file.emplace(name, output.take());
      return std::nullopt;
    };
    if (auto why = connect(kCoordinatesFile, coordinates)) return fail(kCoordinatesFile, *why);
    if (params.velocityOutput) {
      if (auto why = connect(kVelocityFile, velocity)) return fail(kVelocityFile, *why);
      if (auto why = connect(kVerticalTestFile, verticalTest)) return fail(kVerticalTestFile, *why);
    }

    auto run = std::make_unique<RunState>(params);
    RunOutputs out{console, coordinates->sink(), velocity ? &velocity->sink() : nullptr,
                   verticalTest ? &verticalTest->sink() : nullptr};
    std::optional<BusLogReader::ReadFailure> readFailure;
    {
      BusLogReader reader(recording.get());
      runRecordLoop(*run, reader, out);
      readFailure = reader.readFailure();
    }  // the reader's helper thread is stopped here, before the recording is closed
    recording.reset();

    auto closeOutputs = [&] {
      coordinates->close();
      if (velocity) velocity->close();
      if (verticalTest) verticalTest->close();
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
    // The lines written before a file failed still reach standard output; no summary follows.
    if (failure.file() != console.name()) flushConsoleBeforeFailure(console, errors);
    report(errors, failure.what());
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace vantrix
