// The five run parameters read from the console dialog.
#pragma once

#include <cstdint>

namespace vantrix {

// Written once by the dialog (run/Dialog) before the record loop; read by every stage after.
struct RunParameters {
  std::int8_t wantedSubaddress = 0;
  double outputInterval = 0.0;  // seconds
  double startTime = 0.0;       // hours, on the sample time scale
  double stopTime = 0.0;        // hours, on the sample time scale
  bool velocityOutput = false;
};

}  // namespace vantrix
