/*
 * Makes a run again from its recording to learn the unit's mode and figure of merit, then shapes
 * them for the page. readNavQuality takes the parameters from dialog.txt, picks the recording and
 * drives the record loop with a Collector as observer, the text output going to /dev/null. The
 * Collector feeds two lists in NavQuality: lines, which writers may take while the loop runs, and
 * steps, which are complete only after finish(). qualityPanel reads the steps afterwards, or shows
 * why there are none.
 */
#include "report/NavQuality.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "buslog/BusLogReader.h"
#include "decode/fields/NavigationFields.h"
#include "output/RunOutputs.h"
#include "output/SampleStage.h"
#include "run/CoreRun.h"
#include "run/Dialog.h"
#include "run/Run.h"
#include "state/RunState.h"

namespace vantrix::report {
namespace {

namespace fs = std::filesystem;

// Collects the words per coordinates line (an output step after the start time) and at every
// change.
class Collector final : public SampleObserver {
 public:
  explicit Collector(NavQuality& into) : into_(into) {}
  void sampleHandled(const RunState& run, double sampleTime, bool navigationMessage) override {
    const QualitySample q{sampleTime, run.nav.status, navfield::figureOfMerit(run.nav.words.data()),
                          navfield::mode(run.nav.words.data())};
    // A changed outputCount marks this sample as an output step. The count is taken over before
    // the start time is checked, so a step that writes no coordinates line adds no entry and lines
    // stays in pace with the file.
    if (run.stats.outputCount != outputs_) {
      outputs_ = run.stats.outputCount;
      // An output step writes a coordinates line only after the start time.
      if (sampleTime > run.params.startTime) into_.lines->add(sampleTime, {q.status, q.fom, q.mode});
    }
    if (!navigationMessage) return;
    ++into_.navigationSamples;
    if (into_.steps.empty() || changed(into_.steps.back(), q)) {
      // A stretch of equal words keeps its first and last sample: A, A, A, B at times 1 to 4 give
      // A at 1, A at 3 and B at 4. The held sample has the same words as steps.back(), so
      // comparing with that one is enough.
      if (pendingLast_) into_.steps.push_back(last_);
      into_.steps.push_back(q);
      pendingLast_ = false;
    } else {
      last_ = q;
      pendingLast_ = true;
    }
  }
  void finish() {
    if (pendingLast_) into_.steps.push_back(last_);
  }

 private:
  static bool changed(const QualitySample& a, const QualitySample& b) {
    return a.status != b.status || a.fom != b.fom || a.mode != b.mode;
  }
  NavQuality& into_;
  std::int64_t outputs_ = 0;
  QualitySample last_;
  bool pendingLast_ = false;
};

std::optional<std::string> readSmallFile(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Takes at most 65536 bytes; a longer file is cut there. gcount gives the true length, as a
  // shorter file ends the read early.
  std::string text(std::size_t{1} << 16, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// The recording a vantrix-job run names in its job.json.
std::optional<std::string> jobRecording(const fs::path& runDir) {
  std::error_code error;
  const fs::path path = runDir / "job.json";
  // file_size gives the largest value on an error, so a file whose size is unknown is refused
  // along with those over 16 MiB. Parsing is told not to throw: bad JSON gives a value that is no
  // object.
  if (!fs::is_regular_file(path, error) || fs::file_size(path, error) > (std::uintmax_t{1} << 24)) return {};
  std::ifstream in(path);
  auto json = nlohmann::json::parse(in, nullptr, false);
  if (!json.is_object() || !json.contains("recording") || !json["recording"].is_string()) return {};
  return json["recording"].get<std::string>();
}

}  // namespace

const char* qualityModeText(std::int16_t status) { return modeText(status); }

int fomDigit(std::int16_t fom, int which) { return fomDigits(fom)[static_cast<std::size_t>(which)]; }

std::size_t modeStyleIndex(std::string_view text) {
  constexpr std::size_t kCount = std::size(kModeStyles);
  // The loop leaves out the last entry, so "none" is the answer when nothing matches: index 7 of
  // the 8 styles.
  for (std::size_t i = 0; i + 1 < kCount; ++i)
    if (text == kModeStyles[i].text) return i;
  return kCount - 1;
}

page::QualityPanel qualityPanel(const NavQuality& quality) {
  page::QualityPanel panel;
  // The page gets the names and colours in kModeStyles order, because panel.mode holds indexes
  // from modeStyleIndex.
  for (const ModeStyle& style : kModeStyles) {
    panel.modes.emplace_back(style.text);
    panel.colours.emplace_back(style.colour);
  }
  if (!quality.available) {
    panel.note = "No navigation quality: " + quality.why +
                 " (vantrix-report --recording FILE names it). The console's sample lines show the mode and "
                 "figure of merit only now and then.";
    return panel;
  }
  // A unit whose words change at nearly every sample would put millions of points into the page:
  // beyond kMostPoints, each point stands for `group` changes, with the mode of the first and the
  // highest (worst) of each digit among them. The last change is always a point of its own.
  constexpr std::size_t kMostPoints = 8000;
  const std::size_t n = quality.steps.size();
  // Rounds (n - 1) / 7999 up, which leaves room for the last change: 20000 steps give groups of 3,
  // so 6667 points and the last one.
  const std::size_t group = n > kMostPoints ? (n + kMostPoints - 2) / (kMostPoints - 1) : 1;
  auto add = [&](std::size_t from, std::size_t to) {
    const QualitySample& first = quality.steps[from];
    std::array<int, 3> digits{fomDigit(first.fom, 0), fomDigit(first.fom, 1), fomDigit(first.fom, 2)};
    for (std::size_t k = from + 1; k < to; ++k)
      for (std::size_t d = 0; d < 3; ++d)
        digits[d] = std::max(digits[d], fomDigit(quality.steps[k].fom, static_cast<int>(d)));
    panel.x.push_back(first.timeH);
    panel.mode.push_back(static_cast<int>(modeStyleIndex(qualityModeText(first.status))));
    panel.fom.push_back(digits);
  };
  const std::size_t allButLast = n > 0 ? n - 1 : 0;
  for (std::size_t i = 0; i < allButLast; i += group) add(i, std::min(allButLast, i + group));
  if (n > 0) add(n - 1, n);
  panel.note =
      "The unit's mode (bands, from its status word) and its three figure-of-merit digits (step lines, "
      "0 to 15; the console shows a digit beyond 9 as *), from every navigation sample of the "
      "recording " +
      quality.recording + ": " + std::to_string(quality.navigationSamples) + " samples, " +
      std::to_string(quality.steps.size()) + " points where the words change.";
  if (group > 1)
    panel.note += " Thinned: each point stands for " + std::to_string(group) +
                  " of them, with the highest digits among them and the first one's mode.";
  if (quality.steps.empty()) panel.note += " The recording has no navigation sample.";
  return panel;
}

void readNavQuality(NavQuality& quality, const std::string& runDir,
                    const std::optional<std::string>& recordingOption, const std::function<void()>& started) {
  // Whatever happens, no writer waits for lines after this.
  struct Finish {
    // The destructor runs on each return and on an exception. It holds a reference, so
    // quality.lines must not be replaced by another object meanwhile.
    QualityLines& lines;
    ~Finish() { lines.finish(); }
  } finish{*quality.lines};
  const fs::path dir(runDir);
  auto dialogText = readSmallFile(dir / "dialog.txt");
  if (!dialogText) {
    quality.why = "the run folder has no dialog.txt, so the run's parameters are unknown";
    return;
  }
  std::size_t at = 0;
  auto dialog = readDialog([&]() -> int {
    // The cast keeps a byte of 255 apart from the -1 that ends the text.
    return at < dialogText->size() ? static_cast<unsigned char>((*dialogText)[at++]) : -1;
  });
  if (auto* bad = std::get_if<DialogError>(&dialog)) {
    quality.why = "dialog.txt cannot be read as a dialog: " + bad->message;
    return;
  }
  const RunSetup& setup = std::get<RunSetup>(dialog);
  std::string name = recordingOption.value_or(setup.fileName());
  if (!recordingOption && name.rfind("/dev/fd/", 0) == 0) {
    if (auto fromJob = jobRecording(dir)) name = *fromJob;
  }
  quality.recording = name;
  fs::path path(name);
  if (path.is_relative() && !recordingOption) path = dir / path;  // vantrix ran in the run folder
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    quality.why = "the recording " + name + " is not at hand";
    return;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> recording(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!recording) {
    quality.why = "the recording " + name + " cannot be read: " + std::strerror(errno);
    return;
  }
  // setvbuf has to come before any other operation on the stream.
  std::setvbuf(recording.get(), nullptr, _IONBF, 0);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> null(std::fopen("/dev/null", "wb"), &std::fclose);
  if (!null) {
    quality.why = "/dev/null cannot be opened";
    return;
  }
  // The run again, as vantrix made it: the output steps write no lines, the console's go away.
  TextSink console = TextSink::file(null.get(), "console"), coo = TextSink::file(null.get(), "coo"),
           vel = TextSink::file(null.get(), "vel"), test = TextSink::file(null.get(), "test");
  auto run = std::make_unique<RunState>(setup.parameters);
  Collector collector(quality);
  RunOutputs out{console,
                 coo,
                 setup.parameters.velocityOutput ? &vel : nullptr,
                 setup.parameters.velocityOutput ? &test : nullptr,
                 &collector,
                 /*fileLines=*/false};
  quality.reading = true;
  if (started) started();
  std::optional<BusLogReader::ReadFailure> failure;
  // When the loop on cores returns false, the plain loop runs with the same run state, stream and
  // collector; nothing is reset between the two.
  if (!runRecordLoopOnCores(*run, recording.get(), out, nullptr, coreRunOptionsFromEnvironment(), failure)) {
    BusLogReader reader(recording.get());
    runRecordLoop(*run, reader, out, nullptr);
    failure = reader.readFailure();
  }
  collector.finish();
  // Steps cut short would look like a whole run, so they are dropped. Entries already in lines
  // stay, since writers may have taken them; available remains false.
  if (failure) {
    quality.steps.clear();
    quality.navigationSamples = 0;
    quality.why = "the recording " + name + " could not be read to its end";
    return;
  }
  quality.available = true;
}

}  // namespace vantrix::report
