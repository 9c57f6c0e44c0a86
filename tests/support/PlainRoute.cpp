/*
 * Processes a recording by the simplest route, as a yardstick for the program's own loop. A wanted
 * navigation message is decoded by readNavigation into PlainNav; plainSample then works out times,
 * integrated height and averages and hands the lines to plainLine. PlainNav and PlainStage carry
 * values from one message to the next, while the clock, time-mark state and statistics live in
 * RunState. The steps of plainSample depend on their order, since later ones use a time and
 * velocities that averaging may have replaced.
 */
#include "support/PlainRoute.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "busformat/Truncate.h"
#include "decode/TimeMark.h"
#include "decode/fields/NavigationFields.h"
#include "lines/ConsoleLines.h"
#include "lines/FileLines.h"
#include "output/SampleStage.h"
#include "text/FieldFormat.h"
#include "text/LineLayout.h"

namespace vantrix::testing {
namespace {

// Every field of the latest navigation message, decoded when it came.
struct PlainNav {
  double tag = 0, prevTag = 0, h = 0, vel1 = 0, vel2 = 0, vel3 = 0, acc1 = 0, acc2 = 0, acc3 = 0;
  double lat = 0, lon = 0, roll = 0, pitch = 0, hdg = 0, ang9 = 0;
  std::int16_t status = 0, mode = 0, fom = 0;
  // Kept between messages: a short payload overwrites only the first words, and the rest still
  // hold earlier ones, or zero at the start.
  PayloadBuffer words{};
};

// What must survive from sample to sample. gps and prevGps are in seconds, thr and lastOutputTime
// in hours.
struct PlainStage {
  double rollover = 0, gps = 0, prevGps = 0, thr = 0, intHeight = 0;
  std::int64_t sumCount = 0;
  double sumThr = 0, sumVel1 = 0, sumVel2 = 0, sumVel3 = 0, sumAcc1 = 0, sumAcc2 = 0, sumAcc3 = 0;
  double lastOutputTime = kNoOutputYet, prevVel3 = 0;
  bool headerPending = true;
};

// One line of `layout`, item by item: texts as they are, blanks for a move, each field by its
// reference rule; the line ends at the first field without a value.
void plainLine(TextSink& sink, std::string_view notation, std::initializer_list<FieldValue> values) {
  const LineLayout layout = LineLayout::parse(notation);
  std::string line;
  const FieldValue* v = values.begin();
  for (const LineLayout::Item& item : layout.items()) {
    if (item.kind == LineLayout::ItemKind::Literal) {
      line += item.literal;
      continue;
    }
    if (item.kind == LineLayout::ItemKind::Skip) {
      line.append(item.width, ' ');
      continue;
    }
    if (v == values.end()) break;
    std::string field(item.width, '?');
    switch (item.kind) {
      case LineLayout::ItemKind::Integer:
        formatInteger(field.data(), item.width, item.detail, v->integer);
        break;
      case LineLayout::ItemKind::Fixed:
        formatFixedExact(field.data(), item.width, item.detail, v->real);
        break;
      default: formatText(field.data(), item.width, v->text); break;
    }
    line += field;
    ++v;
  }
  char* out = sink.beginLine(line.size());
  line.copy(out, line.size());
  sink.finishLine(line.size());
}

bool readNavigation(BusLogReader& reader, RunState& run, PlainNav& nav, int payloadWords) {
  ++run.stats.navMessageCount;
  // Works on a copy, so a recording that ends inside the payload leaves the decoded fields and
  // stored words as they were; only the message count has moved.
  PayloadBuffer merged = nav.words;
  for (int i = 0; i < payloadWords; ++i) {
    StoredWord w;
    if (!reader.readWord(w)) return false;
    if (i < kPayloadBufferWords) merged[static_cast<std::size_t>(i)] = w;
  }
  nav.words = merged;
  const StoredWord* p = nav.words.data();
  nav.prevTag = nav.tag;
  nav.tag = navfield::timeTag(p);
  nav.h = navfield::height(p);
  nav.vel1 = navfield::vel1(p);
  nav.vel2 = navfield::vel2(p);
  nav.vel3 = navfield::vel3(p);
  nav.acc1 = navfield::acc1(p);
  nav.acc2 = navfield::acc2(p);
  nav.acc3 = navfield::acc3(p);
  nav.status = navfield::status(p);
  nav.lat = navfield::latitude(p);
  nav.lon = navfield::longitude(p);
  nav.roll = navfield::roll(p);
  nav.pitch = navfield::pitch(p);
  nav.hdg = navfield::heading(p);
  nav.ang9 = navfield::ang9(p);
  nav.mode = navfield::mode(p);
  nav.fom = navfield::figureOfMerit(p);
  return true;
}

// Truncates rather than rounds: 10.999 h gives 10 and 59.
void hourAndMinute(double thr, std::int32_t& hour, std::int32_t& minute) {
  hour = truncateToInt(thr);
  minute = truncateToInt((thr - hour) * 60.0);
}

// The sample stage, step by step; false when the sample lies beyond the stop time.
bool plainSample(RunState& run, RunOutputs& out, PlainNav& s, PlainStage& st, bool navigation) {
  const RunParameters& p = run.params;
  RunClock& clock = run.clock;
  RunStatistics& stats = run.stats;
  const TimeMarkState& tm = run.timeMark;

  // A tag below its predecessor means the counter wrapped: 4.19 followed by 0.01 adds 4.194368 s
  // once. An equal tag adds nothing.
  if (s.tag - s.prevTag < 0) st.rollover = st.rollover + 4.194368;
  st.gps = (st.rollover + s.tag) + tm.egi2utc;
  // Dividing by 3600 could round the last bit differently, and expectSameRun compares the clock
  // for exact equality.
  clock.currentTime = st.gps * (1.0 / 3600.0);
  st.thr = clock.currentTime + clock.dayOffsetHours;

  if (tm.count >= 2) {
    // While the count is 2, each sample restarts from the measured height, so steps of vel3 times
    // d accumulate only from the third time mark on.
    if (tm.count == 2) st.intHeight = s.h;
    if (st.thr > 36.0) st.thr = st.thr - 24;
    double d = st.gps - st.prevGps;
    if (d > 86400.0) d = d - 86400.0;
    if (d < -86400.0) d = d + 86400.0;
    st.intHeight = (st.thr < p.startTime || st.prevGps <= 0) ? s.h : st.intHeight + s.vel3 * d;
  }
  st.prevGps = st.gps;

  if (navigation && p.velocityOutput && p.outputInterval > 0) {
    ++st.sumCount;
    st.sumThr += st.thr;
    st.sumVel1 += s.vel1;
    st.sumVel2 += s.vel2;
    st.sumVel3 += s.vel3;
    st.sumAcc1 += s.acc1;
    st.sumAcc2 += s.acc2;
    st.sumAcc3 += s.acc3;
  }

  if (clock.consoleLineDue) {
    // The three low hex digits are printed separately: 0x0123 gives 1, 2, 3. The field is signed,
    // so a negative value gives zero or negative digits.
    const int f = s.fom;
    plainLine(out.console, lines::kConsoleSampleLine.notation,
              {st.thr, s.lat, s.lon, s.h, s.pitch, s.roll, s.hdg, modeText(s.status), (f / 256) % 16,
               (f / 16) % 16, f % 16, s.mode, tm.egi2utc});
  }

  // Time must have advanced by more than about 3.6 ms since the last output; otherwise the
  // heading, first-sample and stop checks are passed over too.
  if (st.thr - st.lastOutputTime <= static_cast<double>(1.0e-6f)) return true;

  const double dt = clock.currentTime - clock.lastOutputCurrentTime;
  // Lets a sample come up to 1 ms early: with a 1 s interval, 0.9995 s since the last output is
  // enough.
  const double threshold = (p.outputInterval - static_cast<double>(0.001f)) * (1.0 / 3600.0);
  if (dt > threshold && st.thr > st.lastOutputTime) {
    if (st.thr > p.startTime)
      plainLine(out.coordinates, lines::kCoordinatesLine.notation,
                {st.thr, s.lat, s.lon, s.h, s.pitch, s.roll, s.hdg, st.intHeight});
    if (p.velocityOutput) {
      if (p.outputInterval > 0 && st.sumCount >= 1) {
        const double n = static_cast<double>(st.sumCount);
        // The means overwrite the sample itself. From here the velocity lines, lastOutputTime, the
        // hour figures and the stop test see the mean time, while currentTime stays that of the
        // newest sample.
        st.thr = st.sumThr / n;
        s.vel1 = st.sumVel1 / n;
        s.vel2 = st.sumVel2 / n;
        s.vel3 = st.sumVel3 / n;
        s.acc1 = st.sumAcc1 / n;
        s.acc2 = st.sumAcc2 / n;
        s.acc3 = st.sumAcc3 / n;
        st.sumCount = 0;
        st.sumThr = st.sumVel1 = st.sumVel2 = st.sumVel3 = st.sumAcc1 = st.sumAcc2 = st.sumAcc3 = 0;
      }
      if (st.thr > p.startTime) {
        plainLine(*out.velocity, lines::kVelocityLine.notation,
                  {st.thr, s.vel1, s.vel2, s.vel3, s.acc1, s.acc2, s.acc3, s.ang9 - s.hdg});
        // Divides by the set interval, not by dt: 2.0 to 2.5 at 0.5 s gives 1.0. prevVel3 starts
        // at 0, so the first rate is vel3 over the interval.
        const double rate = p.outputInterval == 0 ? 0.0 : (s.vel3 - st.prevVel3) / p.outputInterval;
        st.prevVel3 = s.vel3;
        plainLine(*out.verticalTest, lines::kVelocityLine.notation,
                  {st.thr, s.h, st.intHeight, s.vel3, s.acc3 - static_cast<double>(9.82f), rate});
      }
    }
    if (dt > stats.maxBreak) {
      stats.maxBreak = dt;
      stats.maxBreakTime = clock.currentTime;
    }
    clock.lastOutputCurrentTime = clock.currentTime;
    st.lastOutputTime = st.thr;
    ++stats.outputCount;
  }

  // Written once, below the same sample's console line if one was due.
  if (st.headerPending && s.status == 0x0080) {
    st.headerPending = false;
    writeList(out.console,
              {"   thr        lat        lon        h   pitch  roll", "   hdg     FOM mode  egi2utc"});
    hourAndMinute(st.thr, stats.navStartHour, stats.navStartMinute);
  }
  if (clock.firstSamplePending) {
    hourAndMinute(st.thr, stats.startGpsHour, stats.startGpsMinute);
    clock.firstSamplePending = false;
  }
  // Tested last, so a sample beyond the stop time may already have written its lines before the
  // loop ends.
  return !(st.thr > p.stopTime);
}

}  // namespace

void plainRecordLoop(RunState& run, BusLogReader& reader, RunOutputs& out) {
  PlainNav nav;
  PlainStage stage;
  while (reader.nextMessage(run, out.console)) {
    const std::int8_t sub = run.message.subaddress;
    const int words = run.message.payloadWords();
    if (sub != run.params.wantedSubaddress && sub != kTimeMarkSubaddress) {
      reader.skipWords(words);
      continue;
    }
    if (sub == kTimeMarkSubaddress) {
      if (!decodeTimeMark(reader, run, out.console, words)) return;
      continue;
    }
    // For any other wanted subaddress the payload is neither read nor skipped here, and the stage
    // runs on navigation fields that are still zero.
    const bool navigation = sub == kNavigationSubaddress17 || sub == kNavigationSubaddress29;
    if (navigation && !readNavigation(reader, run, nav, words)) return;
    if (!plainSample(run, out, nav, stage, navigation)) return;
  }
}

}  // namespace vantrix::testing
