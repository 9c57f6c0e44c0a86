#include "run/ProgressLine.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

namespace vantrix {
namespace {

std::string formatted(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// "m:ss" or "h:mm:ss" of a duration in seconds.
std::string durationText(double seconds) {
  if (!(seconds >= 0.0 && seconds < 360000.0)) return "--:--";
  // Non-negative here, so adding a half and truncating rounds to the nearest second.
  const auto total = static_cast<long>(seconds + 0.5);  // NOLINT(bugprone-incorrect-roundings)
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

}  // namespace

std::string clockText(std::optional<double> hours) {
  if (!hours || !(std::fabs(*hours) < 1e6)) return "--:--:--";
  // Cuts to whole seconds on the magnitude, with the sign put in front later: 1.9999 hours is
  // 7199.64 seconds and shows as "1:59:59", -1.5 hours as "-1:30:00".
  const double seconds = std::floor(std::fabs(*hours) * 3600.0);
  const auto total = static_cast<long>(seconds);
  char text[40];
  std::snprintf(text, sizeof text, "%s%ld:%02ld:%02ld", *hours < 0 ? "-" : "", total / 3600, total / 60 % 60,
                total % 60);
  return text;
}

std::optional<ProgressLine> ProgressLine::start(std::FILE* terminal, std::FILE* recording) {
  if (isatty(fileno(terminal)) != 1) return std::nullopt;
  struct stat st {};
  // A pipe or device has no size to measure a share against, so only a regular file gets a line.
  if (fstat(fileno(recording), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size <= kMinRecordingBytes) return std::nullopt;
  ProgressLine line(terminal, size);
  line.draw(line.startedAt_, 0, std::nullopt);
  return line;
}

ProgressLine::ProgressLine(std::FILE* terminal, std::uint64_t recordingBytes)
    : terminal_(terminal), recordingBytes_(recordingBytes), startedAt_(Clock::now()), drawnAt_(startedAt_) {}

void ProgressLine::draw(Clock::time_point now, std::uint64_t bytesRead, std::optional<double> sampleHours) {
  drawnAt_ = now;
  // Capped at the size taken at the start, so a recording that grows meanwhile cannot show over
  // 100% or a negative time left.
  const double read = static_cast<double>(bytesRead < recordingBytes_ ? bytesRead : recordingBytes_);
  const double total = static_cast<double>(recordingBytes_);
  const double elapsed = std::chrono::duration<double>(now - startedAt_).count();
  // The first draw passes startedAt_ itself, so elapsed is zero; the zero speed then selects the
  // placeholders below instead of a division by zero.
  const double bytesPerSecond = elapsed > 0.0 ? read / elapsed : 0.0;
  std::string text = formatted(" %5.1f%%", 100.0 * read / total) + " of the recording, ";
  if (bytesPerSecond > 0.0) {
    text += formatted("%.0f MB/s, ", bytesPerSecond / 1e6);
    text += durationText((total - read) / bytesPerSecond) + " left, ";
  } else {
    text += "-- MB/s, --:-- left, ";
  }
  text += "sample time " + clockText(sampleHours);
  // A line longer than the terminal is wide would wrap, and could not be redrawn in place.
  struct winsize size {};
  // Keeps the last column free: on 80 columns at most 79 characters remain.
  if (ioctl(fileno(terminal_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && text.size() >= size.ws_col)
    text.resize(size.ws_col - 1u);
  // Taken before the padding, so the blanks do not count as shown text: 70 characters after 74 are
  // padded with four, and 70 is stored.
  const std::size_t length = text.size();
  // Blanks over the rest of a longer line drawn before.
  if (length < shownLength_) text.append(shownLength_ - length, ' ');
  text.insert(text.begin(), '\r');
  put(text);
  shownLength_ = length;
}

void ProgressLine::erase() {
  // Makes a repeated call harmless, as the console may call this before each of its writes.
  if (shownLength_ == 0) return;
  std::string blank(shownLength_ + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  put(blank);
  shownLength_ = 0;
}

void ProgressLine::put(const std::string& text) {
  // The line only informs: a terminal that cannot take it does not stop the run.
  std::fwrite(text.data(), 1, text.size(), terminal_);
  std::fflush(terminal_);
}

}  // namespace vantrix
