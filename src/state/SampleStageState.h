// The state of the sample stage: sample time, height integration, averaging and decimation.
#pragma once

#include <cstdint>

#include "state/RunClock.h"

namespace vantrix {

// Sums of the navigation samples since the last averaged output step.
struct AverageSums {
  std::int64_t sumCount = 0;
  double sumThr = 0.0;
  double sumVel1 = 0.0;
  double sumVel2 = 0.0;
  double sumVel3 = 0.0;
  double sumAcc1 = 0.0;
  double sumAcc2 = 0.0;
  double sumAcc3 = 0.0;

  void add(double thr, double vel1, double vel2, double vel3, double acc1, double acc2, double acc3) {
    ++sumCount;
    sumThr += thr;
    sumVel1 += vel1;
    sumVel2 += vel2;
    sumVel3 += vel3;
    sumAcc1 += acc1;
    sumAcc2 += acc2;
    sumAcc3 += acc3;
  }
};

// The first sample after an output step that passed the time-advance guard but could not be an
// output step because its time of day lay half a day or more before the last step's: the GPS time of day had passed
// midnight, and no output step comes until it is past the last step's again (the next day).
struct MidnightStop {
  bool happened = false;
  double sampleTime = 0.0;         // h: thr of that sample
  double lastStepTimeOfDay = 0.0;  // h: the time of day to pass again (lastOutputCurrentTime)
};

// Written and read by the sample stage (output/SampleStage) only.
struct SampleStageState {
  double navRollover = 0.0;        // s: roll-over sum of the navigation time tags
  double sampleGpsTime = 0.0;      // s: the sample's GPS time of day
  double prevSampleGpsTime = 0.0;  // s
  // thr: the sample's time in hours, its time of day plus 24 h per day since the run's first day.
  double thr = 0.0;
  double intHeight = 0.0;  // m: height integrated from the vertical velocity
  AverageSums sums;
  double lastOutputTime = kNoOutputYet;  // h: thr of the last output step
  double prevVel3 = 0.0;                 // m/s: vel3 of the last vertical-test line
  double vel3Rate = 0.0;                 // m/s^2: change of vel3 per output interval
  bool columnHeaderPending = true;
  MidnightStop midnightStop;  // for the warning after the run; changes no line
};

}  // namespace vantrix
