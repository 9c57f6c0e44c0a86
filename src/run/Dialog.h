// The console dialog: the recording's name and the run parameters.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <variant>

#include "state/RunParameters.h"

namespace vantrix {

inline constexpr std::size_t kRecordingNameLength = 72;
// A value of the list longer than this is refused unread: no number or flag needs as much, and
// the input is never held beyond it (a number with 400 zeros after the point still fits).
inline constexpr std::size_t kMaxValueLength = 512;

struct RunSetup {
  std::string recordingName;  // exactly 72 characters, blank-padded
  RunParameters parameters;

  // The name of the file to open: the recording name without its trailing blanks (a tab is a
  // character of the name, not a blank).
  std::string fileName() const;
};

struct DialogError {
  std::string message;
};

// Supplies the console input one byte at a time: the next byte (0 to 255), or -1 when the input
// has ended. A line ends at LF; a CR right before the LF, or right before the end of the input,
// belongs to the line end.
using ByteSource = std::function<int()>;

// Reads the dialog: one line with the recording's name (its first 72 characters are kept and
// may hold no NUL; the rest is read and dropped as it comes, whatever it holds), then the five values in list form (separated by commas,
// blanks, tabs or line ends; r*v repeats; an empty value between commas leaves a field
// unchanged; a slash ends the list). Reads no byte beyond the one that ends the list, and holds
// at most kMaxValueLength bytes of a value, however long the input.
[[nodiscard]] std::variant<RunSetup, DialogError> readDialog(const ByteSource& input);

}  // namespace vantrix
