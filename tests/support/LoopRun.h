// A recording held in a temporary file, read with a chosen block size by the program's record
// loop, by the plain stream (nextMessage for every record, then the program's dispatch, decoders
// and sample stage) or by the plain route of support/PlainRoute.h; and the comparison of two such
// runs: the lines of all four sinks, the summary and the stream's state after the loop.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "buslog/BusLogReader.h"
#include "decode/Navigation.h"
#include "decode/TimeMark.h"
#include "output/RunOutputs.h"
#include "output/RunSummary.h"
#include "output/SampleStage.h"
#include "run/Run.h"
#include "state/RunState.h"
#include "support/InProcessRun.h"
#include "support/PlainRoute.h"

namespace vantrix::testing {

// A recording, a reader on it with the given block size, the run state and memory sinks.
class LoopRun {
 public:
  LoopRun(const std::vector<std::uint8_t>& recording, const RunParameters& params, std::size_t blockWords)
      : file_(std::tmpfile()), run_(params) {
    if (file_ == nullptr) throw std::runtime_error("cannot make a temporary recording");
    if (!recording.empty() && std::fwrite(recording.data(), 1, recording.size(), file_) != recording.size())
      throw std::runtime_error("cannot write the temporary recording");
    std::rewind(file_);
    reader_.emplace(file_, blockWords);
  }
  ~LoopRun() {
    reader_.reset();
    std::fclose(file_);
  }
  LoopRun(const LoopRun&) = delete;
  LoopRun& operator=(const LoopRun&) = delete;

  // The program's record loop.
  void programLoop() { runRecordLoop(run_, *reader_, out_); }

  // The plain route of support/PlainRoute.h.
  void plainLoop() { plainRecordLoop(run_, *reader_, out_); }

  // nextMessage for every record, then the dispatch by subaddress.
  void streamLoop() {
    BusLogReader& reader = *reader_;
    while (reader.nextMessage(run_, console)) {
      const std::int8_t sub = run_.message.subaddress;
      const int words = run_.message.payloadWords();
      if (sub != run_.params.wantedSubaddress && sub != 8) {
        reader.skipWords(words);
        continue;
      }
      if (sub == 8) {
        if (!decodeTimeMark(reader, run_, console, words)) return;
        continue;
      }
      SampleSource source = SampleSource::OtherWanted;
      if (sub == 17 || sub == 29) {
        if (!decodeNavigation(reader, run_, words)) return;
        source = SampleSource::Navigation;
      }
      if (!processSample(run_, out_, source)) return;
    }
  }

  // The run summary as the program writes it after the loop.
  std::string summary() const {
    TextSink sink = TextSink::memory(TextSink::LineEnd::Lf);
    writeSummary(run_, sink);
    return sink.text();
  }
  const RunState& state() const { return run_; }
  std::int64_t irec() const { return reader_->irec(); }

  TextSink console = TextSink::memory(TextSink::LineEnd::Lf);
  TextSink coordinates = TextSink::memory(TextSink::LineEnd::CrLf);
  TextSink velocity = TextSink::memory(TextSink::LineEnd::CrLf);
  TextSink verticalTest = TextSink::memory(TextSink::LineEnd::CrLf);

 private:
  std::FILE* file_;
  RunState run_;
  std::optional<BusLogReader> reader_;
  RunOutputs out_{console, coordinates, &velocity, &verticalTest};
};

// Empty when the texts are the same; otherwise their line counts and the first line that differs
// (a whole text of a long run would bury the difference).
inline std::string firstDifference(const std::string& a, const std::string& b) {
  if (a == b) return {};
  const std::vector<std::string> la = linesOf(a), lb = linesOf(b);
  std::size_t i = 0;
  while (i < la.size() && i < lb.size() && la[i] == lb[i]) ++i;
  auto at = [i](const std::vector<std::string>& l) { return i < l.size() ? '"' + l[i] + '"' : "(none)"; };
  return std::to_string(la.size()) + " against " + std::to_string(lb.size()) + " lines; line " +
         std::to_string(i + 1) + ": " + at(la) + " against " + at(lb);
}

inline void expectSameRun(const LoopRun& program, const LoopRun& plain) {
  EXPECT_EQ(firstDifference(program.console.text(), plain.console.text()), "") << "console";
  EXPECT_EQ(firstDifference(program.coordinates.text(), plain.coordinates.text()), "") << "vantrix.coo";
  EXPECT_EQ(firstDifference(program.velocity.text(), plain.velocity.text()), "") << "vantrix.vel";
  EXPECT_EQ(firstDifference(program.verticalTest.text(), plain.verticalTest.text()), "") << "test.vel";
  EXPECT_EQ(program.irec(), plain.irec());
  EXPECT_EQ(firstDifference(program.summary(), plain.summary()), "") << "summary";

  const RunState& a = program.state();
  const RunState& b = plain.state();
  const RecordHeader &ha = a.record, &hb = b.record;
  EXPECT_EQ(ha.sync1, hb.sync1);
  EXPECT_EQ(ha.sync2, hb.sync2);
  EXPECT_EQ(ha.hdr, hb.hdr);
  EXPECT_EQ(ha.dat, hb.dat);
  EXPECT_EQ(ha.yearSince2000, hb.yearSince2000);
  EXPECT_EQ(ha.month, hb.month);
  EXPECT_EQ(ha.day, hb.day);
  EXPECT_EQ(ha.hour, hb.hour);
  EXPECT_EQ(ha.minute, hb.minute);
  EXPECT_EQ(ha.second, hb.second);
  EXPECT_EQ(ha.millisecond, hb.millisecond);
  EXPECT_EQ(a.message.transmitReceive, b.message.transmitReceive);
  EXPECT_EQ(a.message.subaddress, b.message.subaddress);
  EXPECT_EQ(a.message.wordCount, b.message.wordCount);

  EXPECT_EQ(a.clock.currentTime, b.clock.currentTime);
  EXPECT_EQ(a.clock.dayOffsetHours, b.clock.dayOffsetHours);
  EXPECT_EQ(a.clock.firstDay, b.clock.firstDay);
  EXPECT_EQ(a.clock.lastOutputCurrentTime, b.clock.lastOutputCurrentTime);
  EXPECT_EQ(a.clock.firstSamplePending, b.clock.firstSamplePending);
  EXPECT_EQ(a.clock.consoleLineDue, b.clock.consoleLineDue);

  const RunStatistics &sa = a.stats, &sb = b.stats;
  EXPECT_EQ(sa.messageCount, sb.messageCount);
  EXPECT_EQ(sa.countSub6, sb.countSub6);
  EXPECT_EQ(sa.countSub8, sb.countSub8);
  EXPECT_EQ(sa.countSub16, sb.countSub16);
  EXPECT_EQ(sa.countSub17, sb.countSub17);
  EXPECT_EQ(sa.countSub29, sb.countSub29);
  EXPECT_EQ(sa.navMessageCount, sb.navMessageCount);
  EXPECT_EQ(sa.outputCount, sb.outputCount);
  EXPECT_EQ(sa.startPcTime, sb.startPcTime);
  EXPECT_EQ(sa.startPcHour, sb.startPcHour);
  EXPECT_EQ(sa.startPcMinute, sb.startPcMinute);
}

}  // namespace vantrix::testing
