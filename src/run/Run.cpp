#include "run/Run.h"

#include <memory>
#include <optional>
#include <string>

#include "buslog/BusLogReader.h"
#include "decode/Navigation.h"
#include "decode/TimeMark.h"
#include "output/RunOutputs.h"
#include "output/RunSummary.h"
#include "output/SampleStage.h"
#include "run/LineLayout.h"
#include "run/OutputFile.h"
#include "run/RunState.h"

namespace vantrix {
namespace {

const char* const kCoordinatesFile = "vantrix.coo";
const char* const kVelocityFile = "vantrix.vel";
const char* const kVerticalTestFile = "test.vel";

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
  static const LineLayout title = LineLayout::parse(R"(" --- VANTRIX ---")");
  static const LineLayout parameters =
      LineLayout::parse(R"(" data output at:", F5.2, " sec, EGI file: ", A36)");
  writeLayout(console, title, {});
  writeLayout(console, parameters,
              {setup.parameters.outputInterval, std::string_view(setup.recordingName)});
}

void runRecordLoop(RunState& run, BusLogReader& reader, RunOutputs& out) {
  // The reader passes over the messages that are neither wanted nor time marks.
  while (reader.nextMessageToDispatch(run, out.console)) {
    const std::int8_t sub = run.message.subaddress;
    const int words = run.message.payloadWords();
    SampleSource source = SampleSource::OtherWanted;
    if (sub == 8) {
      if (!decodeTimeMark(reader, run, out.console, words)) break;
      continue;
    }
    if (sub == 17 || sub == 29) {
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

  std::FILE* recording = nullptr;
  std::unique_ptr<TextSink> coordinates, velocity, verticalTest;
  try {
    writeBanner(console, setup);
    auto fail = [&](const std::string& name, const std::string& why) {
      flushConsoleBeforeFailure(console, errors);
      report(errors, "cannot open " + name + ": " + why);
      return kExitFailure;
    };
    const std::string recordingName = setup.fileName();
    OpenedFile r = openRecording(recordingName);
    if (r.file == nullptr) return fail("recording '" + recordingName + "'", r.error);
    recording = r.file;
    // Empty when the file is connected, otherwise the system's reason.
    auto connect = [&](const char* name, std::unique_ptr<TextSink>& sink) {
      OpenedFile f = openOutputFile(name);
      if (f.file == nullptr) return f.error.empty() ? std::string("unknown error") : f.error;
      sink = std::make_unique<TextSink>(TextSink::file(f.file, name));
      return std::string();
    };
    if (std::string why = connect(kCoordinatesFile, coordinates); !why.empty())
      return fail(kCoordinatesFile, why);
    if (params.velocityOutput) {
      if (std::string why = connect(kVelocityFile, velocity); !why.empty()) return fail(kVelocityFile, why);
      if (std::string why = connect(kVerticalTestFile, verticalTest); !why.empty())
        return fail(kVerticalTestFile, why);
    }

    auto run = std::make_unique<RunState>(params);
    BusLogReader reader(recording);
    RunOutputs out{console, *coordinates, velocity.get(), verticalTest.get()};
    runRecordLoop(*run, reader, out);
    std::fclose(recording);
    recording = nullptr;

    // The files are complete and cut before the summary, so a summary is never followed by a
    // failure to save the run's lines.
    closeOutputFile(*coordinates);
    if (velocity) closeOutputFile(*velocity);
    if (verticalTest) closeOutputFile(*verticalTest);
    writeSummary(*run, console);
    console.flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
      throw OutputFailure(console.name(), "write failed");
  } catch (const OutputFailure& failure) {
    if (recording != nullptr) std::fclose(recording);
    // The lines written before a file failed still reach standard output; no summary follows.
    if (failure.file() != console.name()) flushConsoleBeforeFailure(console, errors);
    report(errors, failure.what());
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace vantrix
