// The navigation unit's mode, figure of merit and status per sample, read from the run's
// recording by the program's own record loop, decoders and sample stage (its console is made
// again and thrown away; the output steps format no lines): the report's quality panel, its CSV
// columns and the colour of its tracks.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "page/ReportPage.h"

namespace vantrix::report {

// The raw words of one navigation sample, at its sample time (hours, the files' time scale).
struct QualitySample {
  double timeH = 0;
  std::int16_t status = 0, fom = 0, mode = 0;
};

struct NavQuality {
  bool available = false;
  std::string recording;  // the file read (or the name that could not be read)
  std::string why;        // why there is no quality, when there is none
  // One per line of vantrix.coo, in the file's order: its sample time in steps of 1e-7 h (the
  // files' last digit) and the words, packed, for runs of millions of lines.
  std::vector<std::int32_t> lineTimes;
  std::vector<std::array<std::int16_t, 3>> lineWords;  // status, fom, mode
  // Every navigation sample at which the words change from the sample before, the first and the
  // last sample: the words hold from one entry to the next.
  std::vector<QualitySample> steps;
  std::size_t navigationSamples = 0;

  // The quality of the coordinates line with this index and time, when the recording gave the
  // file that line (its time printed to 1e-7 h matches).
  std::optional<QualitySample> forLine(std::size_t index, double timeH) const {
    if (!available || index >= lineTimes.size() || !(std::fabs(timeH) < kLargestTimeH)) return std::nullopt;
    const std::int64_t d = std::llround(timeH * kStepsPerHour) - lineTimes[index];
    if (d < -1 || d > 1) return std::nullopt;
    const auto& w = lineWords[index];
    return QualitySample{timeH, w[0], w[1], w[2]};
  }
  static constexpr double kStepsPerHour = 1e7;
  static constexpr double kLargestTimeH = 200.0;  // the steps fit 32 bits
};

// The recording: `recordingOption` when given, else the one the run's dialog.txt names (for a
// run that vantrix-job started with the recording on a file descriptor, the one in job.json).
// The run's parameters come from dialog.txt. Never throws for a missing or unreadable recording:
// `why` says what is missing.
NavQuality readNavQuality(const std::string& runDir, const std::optional<std::string>& recordingOption);

// The three-letter mode text of a status word and the figure-of-merit digits, as the console's
// sample lines show them (a digit beyond 9 is shown there as "*").
const char* qualityModeText(std::int16_t status);
int fomDigit(std::int16_t fom, int which);  // which: 0, 1, 2 as the console's order

// The mode texts and the colour each is drawn in, on the page and in track.kml (Okabe-Ito
// colours, told apart without red against green); the last is for points without a sample.
struct ModeStyle {
  const char* text;
  const char* colour;  // #rrggbb
};
inline constexpr ModeStyle kModeStyles[] = {{"nav", "#0072B2"}, {"alg", "#E69F00"}, {"sha", "#56B4E9"},
                                            {"ala", "#009E73"}, {"sby", "#CC79A7"}, {"nrf", "#D55E00"},
                                            {"unk", "#000000"}, {"none", "#999999"}};
// The index of a mode text in kModeStyles ("none" for an unknown text).
std::size_t modeStyleIndex(std::string_view text);

// The page's quality panel: the steps, or the note that says why there are none.
page::QualityPanel qualityPanel(const NavQuality& quality);

}  // namespace vantrix::report
