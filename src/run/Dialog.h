// The console dialog: the recording's name and the run parameters.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <variant>

#include "state/RunParameters.h"

namespace vantrix {

inline constexpr std::size_t kRecordingNameLength = 72;

struct RunSetup {
  std::string recordingName;  // exactly 72 characters, blank-padded
  RunParameters parameters;

  // The name of the file to open: the recording name without its trailing blanks.
  std::string fileName() const;
};

struct DialogError {
  std::string message;
};

// Supplies the next input line without its line end (a CR before the LF is dropped too);
// returns false when the input has ended.
using LineSource = std::function<bool(std::string&)>;

// Reads the dialog: one line with the recording's name, then the five values in list form
// (separated by commas, blanks or line ends; r*v repeats; an empty value between commas leaves
// a field unchanged; a slash ends the list). Reads no further line than it needs.
[[nodiscard]] std::variant<RunSetup, DialogError> readDialog(const LineSource& nextLine);

}  // namespace vantrix
