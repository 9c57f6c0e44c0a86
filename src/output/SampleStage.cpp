#include "output/SampleStage.h"

#include "busformat/Scales.h"
#include "busformat/Truncate.h"
#include "decode/fields/NavigationFields.h"
#include "lines/ConsoleLines.h"
#include "lines/FileLines.h"
#include "output/FileLinesOnCores.h"
#include "output/RunOutputs.h"
#include "state/RunState.h"
#include "text/DescribedLine.h"
#include "text/LineLayout.h"

namespace vantrix {
namespace {

constexpr double kGravity = 9.819999694824219;  // m/s^2: single-precision 9.82

// The rarer steps of a sample are functions of their own, so that the steps every sample takes
// stay short.
[[gnu::noinline]] void writeConsoleSampleLine(const RunState& run, TextSink& console) {
  const NavSample& s = run.nav;
  const StoredWord* w = s.words.data();
  const auto digits = fomDigits(navfield::figureOfMerit(w));
  writeCompiledLine<lines::kConsoleSampleLine>(
      console, run.stage.thr, navfield::latitude(w), navfield::longitude(w), s.h, navfield::pitch(w),
      navfield::roll(w), navfield::heading(w), modeText(s.status), digits[0], digits[1], digits[2],
      navfield::mode(w), run.timeMark.egi2utc);
}

// A line of one of the files: to its sink, or to the threads that write the files.
template <const lines::LineDescription& Line, std::size_t Lane, typename... Values>
[[gnu::always_inline]] inline void writeFileLine(TextSink& sink, FileLinesOnCores* onCores,
                                                 const Values&... values) {
  if (onCores != nullptr)
    onCores->add<Lane>(values...);
  else
    writeCompiledLine<Line>(sink, values...);
}

// Averages replace the time, velocity and acceleration values of an averaged output step.
void applyAverages(RunState& run) {
  AverageSums& a = run.stage.sums;
  NavSample& s = run.nav;
  const double n = static_cast<double>(a.sumCount);
  run.stage.thr = a.sumThr / n;
  s.vel1 = a.sumVel1 / n;
  s.vel2 = a.sumVel2 / n;
  s.vel3 = a.sumVel3 / n;
  s.acc1 = a.sumAcc1 / n;
  s.acc2 = a.sumAcc2 / n;
  s.acc3 = a.sumAcc3 / n;
  a = AverageSums{};
}

[[gnu::noinline]] void writeOutputStep(RunState& run, RunOutputs& out, double dt) {
  SampleStageState& st = run.stage;
  NavSample& s = run.nav;
  const RunParameters& p = run.params;
  const StoredWord* w = s.words.data();
  if (st.thr > p.startTime && out.fileLines) {
    // The threads that compose the lines take the arc sine of the latitude themselves.
    if (out.linesOnCores != nullptr)
      out.linesOnCores->add<FileLinesOnCores::kCoordinates>(
          st.thr, navfield::sineOfLatitude(w), navfield::longitude(w), s.h, navfield::pitch(w),
          navfield::roll(w), navfield::heading(w), st.intHeight);
    else
      writeCompiledLine<lines::kCoordinatesLine>(out.coordinates, st.thr, navfield::latitude(w),
                                                 navfield::longitude(w), s.h, navfield::pitch(w),
                                                 navfield::roll(w), navfield::heading(w), st.intHeight);
  }
  if (p.velocityOutput) {
    if (p.outputInterval > 0 && st.sums.sumCount >= 1) applyAverages(run);
    if (st.thr > p.startTime && out.fileLines)
      writeFileLine<lines::kVelocityLine, FileLinesOnCores::kVelocity>(
          *out.velocity, out.linesOnCores, st.thr, s.vel1, s.vel2, s.vel3, s.acc1, s.acc2, s.acc3,
          navfield::ang9(w) - navfield::heading(w));
    if (st.thr > p.startTime) {
      st.vel3Rate = p.outputInterval == 0 ? 0.0 : (s.vel3 - st.prevVel3) / p.outputInterval;
      st.prevVel3 = s.vel3;
      if (out.fileLines)
        writeFileLine<lines::kVerticalTestLine, FileLinesOnCores::kVerticalTest>(
            *out.verticalTest, out.linesOnCores, st.thr, s.h, st.intHeight, s.vel3, s.acc3 - kGravity,
            st.vel3Rate);
    }
  }
  RunStatistics& stats = run.stats;
  if (dt > stats.maxBreak) {
    stats.maxBreak = dt;
    stats.maxBreakTime = run.clock.currentTime;
  }
  run.clock.lastOutputCurrentTime = run.clock.currentTime;
  st.lastOutputTime = st.thr;
  ++stats.outputCount;
}

[[gnu::noinline]] void noteMidnightStop(RunState& run) {
  run.stage.midnightStop = {true, run.stage.thr, run.clock.lastOutputCurrentTime};
}

// The hour of a sample time and the minute within it, as the summary shows them.
void takeHourAndMinute(double thr, std::int32_t& hour, std::int32_t& minute) {
  hour = truncateToInt(thr);
  minute = truncateToInt((thr - hour) * scale::kMinutesPerHour);
}

[[gnu::noinline]] void writeColumnHeader(RunState& run, TextSink& console) {
  run.stage.columnHeaderPending = false;
  writeList(console, {lines::kColumnHeaderTexts[0], lines::kColumnHeaderTexts[1]});
  takeHourAndMinute(run.stage.thr, run.stats.navStartHour, run.stats.navStartMinute);
}

[[gnu::noinline]] void takeFirstSample(RunState& run) {
  takeHourAndMinute(run.stage.thr, run.stats.startGpsHour, run.stats.startGpsMinute);
  run.clock.firstSamplePending = false;
}

}  // namespace

const char* modeText(std::int16_t status) {
  // Each bit test that holds overwrites the text, so the last one wins. On the signed value a
  // negative status passes no test: it stays "unk".
  static constexpr struct {
    int bit;
    const char* text;
  } kTests[] = {{14, "sby"}, {13, "ala"}, {12, "sha"}, {11, "alg"}, {7, "nav"}, {0, "nrf"}};
  const int s = status;
  const char* text = "unk";
  for (const auto& t : kTests)
    if ((s / (1 << t.bit)) % 2 == 1) text = t.text;
  return text;
}

std::array<std::int32_t, 3> fomDigits(std::int16_t fom) {
  // The word's third, second and first hexadecimal digit from the right.
  constexpr int kBase = 16;
  const int w = fom;
  return {(w / (kBase * kBase)) % kBase, (w / kBase) % kBase, w % kBase};
}

bool processSample(RunState& run, RunOutputs& out, SampleSource source) {
  SampleStageState& st = run.stage;
  NavSample& s = run.nav;
  RunClock& clock = run.clock;
  const RunParameters& p = run.params;

  // 1. Sample time: the unrolled time tag shifted onto GPS time of day.
  st.navRollover = rolloverAfter(st.navRollover, s.tag, s.prevTag);
  st.sampleGpsTime = (st.navRollover + s.tag) + run.timeMark.egi2utc;
  clock.currentTime = st.sampleGpsTime * scale::kHoursPerSecond;
  st.thr = clock.currentTime + clock.dayOffsetHours;

  // 2. Vertical channel, once two time marks are known.
  st.intHeight = integrateHeight(st.thr, st.intHeight, run.timeMark.count, st.sampleGpsTime,
                                 st.prevSampleGpsTime, s.h, s.vel3, p.startTime);
  st.prevSampleGpsTime = st.sampleGpsTime;

  // 3. Accumulation for the averages.
  if (source == SampleSource::Navigation && p.velocityOutput && p.outputInterval > 0)
    st.sums.add(st.thr, s.vel1, s.vel2, s.vel3, s.acc1, s.acc2, s.acc3);

  // 4. Console sample line, independent of the decimation and the start time.
  if (clock.consoleLineDue) writeConsoleSampleLine(run, out.console);

  // 5. Time-advance guard: a repeated sample, or time running backwards, is dropped here.
  if (st.thr - st.lastOutputTime <= kTimeAdvanceGuard) {
    if (out.observer != nullptr) [[unlikely]]
      out.observer->sampleHandled(run, st.thr, source == SampleSource::Navigation);
    return true;
  }

  // 6. Output step, spaced by time of day. An averaged step changes the time; the coordinates line
  // carries the sample's own.
  const double sampleTime = st.thr;
  const double dt = clock.currentTime - clock.lastOutputCurrentTime;
  if (dt > stepThreshold(p.outputInterval) && st.thr > st.lastOutputTime)
    writeOutputStep(run, out, dt);
  else if (dt < -kMidnightFallBackHours && run.stats.outputCount > 0 && !st.midnightStop.happened)
    noteMidnightStop(run);

  // 7. Column header, at the first sample in navigation mode alone.
  if (st.columnHeaderPending && s.status == kNavigationOnlyStatus) writeColumnHeader(run, out.console);

  // 8. First sample.
  if (clock.firstSamplePending) takeFirstSample(run);

  if (out.observer != nullptr) [[unlikely]]
    out.observer->sampleHandled(run, sampleTime, source == SampleSource::Navigation);

  // 9. Stop test, strict.
  return !(st.thr > p.stopTime);
}

}  // namespace vantrix
