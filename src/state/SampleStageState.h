// The state of the sample stage: sample time, height integration, averaging and decimation.
#pragma once

#include <cstdint>

namespace vantrix {

struct AverageSums {
  std::int64_t sumCount = 0;
  double sumThr = 0.0;
  double sumVel1 = 0.0;
  double sumVel2 = 0.0;
  double sumVel3 = 0.0;
  double sumAcc1 = 0.0;
  double sumAcc2 = 0.0;
  double sumAcc3 = 0.0;
};

struct SampleStageState {
  double navRollover = 0.0;  // s
  double sampleGpsTime = 0.0;
  double prevSampleGpsTime = 0.0;
  double thr = 0.0;        // h: time of day plus 24 h per day since the run's first day
  double intHeight = 0.0;  // m: height integrated from the vertical velocity
  AverageSums sums;
  double stepThreshold = 0.0;  // h, fixed once the parameters are read
  double lastOutputTime = -9999.0;
  double prevVel3 = 0.0;
  double vel3Rate = 0.0;
  bool columnHeaderPending = true;
};

}  // namespace vantrix
