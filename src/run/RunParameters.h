// The run parameters and the console dialog that supplies them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace vantrix {

struct RunParameters {
  std::int8_t wantedSubaddress = 0;
  double outputInterval = 0.0;  // seconds
  double startTime = 0.0;       // hours, on the sample time scale
  double stopTime = 0.0;        // hours, on the sample time scale
  bool velocityOutput = false;
};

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
std::variant<RunSetup, DialogError> readDialog(const LineSource& nextLine);

}  // namespace vantrix
