// One line on a terminal that says how far a long run is: the share of the recording read, the
// speed, the time left and the current sample time. It is redrawn in place at most four times
// a second and erased when the run ends or fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace vantrix {

class ProgressLine {
 public:
  // Recordings up to this size are read in a few seconds: no line for them.
  static constexpr std::uint64_t kMinRecordingBytes = std::uint64_t{256} << 20;

  // A progress line on `terminal` for reading `recording`, when `terminal` is a terminal and
  // `recording` a regular file of more than kMinRecordingBytes; nothing otherwise, so that a
  // script or a comparison sees exactly the output of a run without it. Draws the first line.
  static std::optional<ProgressLine> start(std::FILE* terminal, std::FILE* recording);

  // The run has read `bytesRead` bytes of the recording; `sampleHours` is the current sample time
  // (none before the first sample). Redraws when a quarter second has passed since the last
  // drawing.
  void update(std::uint64_t bytesRead, std::optional<double> sampleHours) {
    const auto now = Clock::now();
    if (now - drawnAt_ >= kRedrawInterval) draw(now, bytesRead, sampleHours);
  }

  // Clears the line off the terminal, leaving the cursor where the line began; a later update
  // draws it again.
  void erase();

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kRedrawInterval{250};

  ProgressLine(std::FILE* terminal, std::uint64_t recordingBytes);
  void draw(Clock::time_point now, std::uint64_t bytesRead, std::optional<double> sampleHours);
  void put(const std::string& text);

  std::FILE* terminal_;
  std::uint64_t recordingBytes_;
  Clock::time_point startedAt_;
  Clock::time_point drawnAt_;
  std::size_t shownLength_ = 0;  // characters of the line on the terminal now
};

// "h:mm:ss" of a time in hours (hours past 24 as they are), or "--:--:--" when there is none or
// it cannot be shown.
std::string clockText(std::optional<double> hours);

}  // namespace vantrix
