// The navigation unit's mode, figure of merit and status per sample, read from the run's
// recording by the program's own record loop, decoders and sample stage (its console is made
// again and thrown away; the output steps format no lines): the report's quality panel, its CSV
// columns and the colour of its tracks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "page/ReportPage.h"
#include "report/QualityLines.h"

namespace vantrix::report {

struct NavQuality {
  bool reading = false;    // the recording was opened and read: `lines` came while it was read
  bool available = false;  // it was read to its end
  std::string recording;   // the file read (or the name that could not be read)
  std::string why;         // why there is no quality, when there is none
  // One per line of vantrix.coo, in the file's order (apart, so that a NavQuality moves while
  // the lines stay where the writers find them).
  std::unique_ptr<QualityLines> lines = std::make_unique<QualityLines>();
  // Every navigation sample at which the words change from the sample before, the first and the
  // last sample: the words hold from one entry to the next.
  std::vector<QualitySample> steps;
  std::size_t navigationSamples = 0;
};

// The recording: `recordingOption` when given, else the one the run's dialog.txt names (for a
// run that vantrix-job started with the recording on a file descriptor, the one in job.json).
// The run's parameters come from dialog.txt. Never throws for a missing or unreadable recording:
// `why` says what is missing. Once the recording is open, `into.reading` is set and `started` is
// called (on this thread) before the first line is read, so that the lines can be taken while
// they come; `into.lines` is finished whatever happens after.
void readNavQuality(NavQuality& into, const std::string& runDir,
                    const std::optional<std::string>& recordingOption,
                    const std::function<void()>& started = {});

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
