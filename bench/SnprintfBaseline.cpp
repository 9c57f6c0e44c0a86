// The baseline of the output-heavy figure: a whole run that writes the lines of "vantrix.coo",
// "vantrix.vel" and "test.vel" with snprintf instead of the field formatter.
//
// It reads the same dialog from standard input and walks the recording with the program's own
// record stream and decoders (BusLogReader, decodeTimeMark, decodeNavigation, linked from the
// program's libraries). Only the sample stage is its own: the same steps as processSample (sample time,
// height integration, averaging, decimation, start and stop), with each file line composed field
// by field by snprintf("%*.*f"), plus the few checks that make snprintf's text follow the field
// rules (a field too narrow is all "*", a value that rounds to zero has no sign, the "0" before
// the point goes when only it does not fit). The console gets the record stream's lines only (no
// sample lines, no column header, no summary). So the two programs do the same work apart from
// the formatting, and for the values of a real run they write the same bytes; the benchmark
// script checks that.
//
// Usage, in the directory where the files are to go:  snprintf_baseline < dialog
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "busformat/Scales.h"
#include "buslog/BusLogReader.h"
#include "decode/Navigation.h"
#include "decode/TimeMark.h"
#include "decode/fields/NavigationFields.h"
#include "output/SampleStage.h"
#include "run/Dialog.h"
#include "state/RunState.h"
#include "text/TextSink.h"

namespace {

using namespace vantrix;

// A text file written through stdio with a large buffer, lines ended by CR LF.
class LineFile {
 public:
  explicit LineFile(const char* name) : file_(std::fopen(name, "wb")), buffer_(1 << 18) {
    if (file_ == nullptr) {
      std::perror(name);
      std::exit(1);
    }
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  }
  ~LineFile() { std::fclose(file_); }
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // Starts a line with its leading blank.
  void begin() { line_.assign(1, ' '); }

  // Fw.d by snprintf, with the field rules snprintf does not know.
  void fixed(int width, int decimals, double value) {
    const auto w = static_cast<std::size_t>(width);
    if (!std::isfinite(value)) {  // left-aligned "NaN" or "Inf" (not met in a sound run)
      const std::string text =
          std::string(std::signbit(value) ? "-" : "") + (std::isnan(value) ? "NaN" : "Inf");
      if (text.size() > w) return stars(w);
      line_.append(text).append(w - text.size(), ' ');
      return;
    }
    char text[400];
    const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    const char* digits = text;
    bool sign = false;
    if (text[0] == '-') {
      ++digits;
      // A value that rounds to zero has no sign.
      sign = std::strspn(digits, "0.") != static_cast<std::size_t>(n - 1);
    }
    std::size_t length = std::strlen(digits) + (sign ? 1 : 0);
    // The "0" before the point goes when the text fits the field only without it.
    if (length > w && digits[0] == '0' && length - 1 == w) {
      ++digits;
      --length;
    }
    if (length > w) return stars(w);
    line_.append(w - length, ' ');
    if (sign) line_.push_back('-');
    line_.append(digits);
  }

  void blank() { line_.push_back(' '); }

  void stars(std::size_t width) { line_.append(width, '*'); }

  void end() {
    line_.append("\r\n");
    std::fwrite(line_.data(), 1, line_.size(), file_);
  }

 private:
  std::FILE* file_;
  std::vector<char> buffer_;
  std::string line_;
};

struct Files {
  LineFile coordinates{"vantrix.coo"};
  std::optional<LineFile> velocity, verticalTest;
};

constexpr double kTimeAdvanceGuard = 9.999999974752427e-07;
constexpr double kGravity = 9.819999694824219;

void writeOutputStep(RunState& run, Files& files) {
  SampleStageState& st = run.stage;
  NavSample& s = run.nav;
  const RunParameters& p = run.params;
  if (st.thr > p.startTime) {
    LineFile& f = files.coordinates;
    f.begin();
    f.fixed(10, 7, st.thr);
    f.fixed(12, 7, navfield::latitude(s.words.data()));
    f.fixed(13, 7, navfield::longitude(s.words.data()));
    f.fixed(9, 1, s.h);
    f.fixed(8, 3, navfield::pitch(s.words.data()));
    f.fixed(8, 3, navfield::roll(s.words.data()));
    f.fixed(9, 3, navfield::heading(s.words.data()));
    f.blank();
    f.fixed(11, 2, st.intHeight);
    f.end();
  }
  if (p.velocityOutput) {
    AverageSums& a = st.sums;
    if (p.outputInterval > 0 && a.sumCount >= 1) {
      const double n = static_cast<double>(a.sumCount);
      st.thr = a.sumThr / n;
      s.vel1 = a.sumVel1 / n;
      s.vel2 = a.sumVel2 / n;
      s.vel3 = a.sumVel3 / n;
      s.acc1 = a.sumAcc1 / n;
      s.acc2 = a.sumAcc2 / n;
      s.acc3 = a.sumAcc3 / n;
      a = AverageSums{};
    }
    if (st.thr > p.startTime) {
      LineFile& f = *files.velocity;
      f.begin();
      f.fixed(10, 7, st.thr);
      f.fixed(13, 5, s.vel1);
      f.fixed(13, 5, s.vel2);
      f.fixed(11, 5, s.vel3);
      f.fixed(9, 4, s.acc1);
      f.fixed(9, 4, s.acc2);
      f.fixed(9, 4, s.acc3);
      f.fixed(8, 2, navfield::ang9(s.words.data()) - navfield::heading(s.words.data()));
      f.end();

      st.vel3Rate = p.outputInterval == 0 ? 0.0 : (s.vel3 - st.prevVel3) / p.outputInterval;
      st.prevVel3 = s.vel3;
      LineFile& t = *files.verticalTest;
      t.begin();
      t.fixed(10, 7, st.thr);
      t.fixed(13, 5, s.h);
      t.fixed(13, 5, st.intHeight);
      t.fixed(11, 5, s.vel3);
      t.fixed(9, 4, s.acc3 - kGravity);
      t.fixed(9, 4, st.vel3Rate);
      t.end();
    }
  }
  run.clock.lastOutputCurrentTime = run.clock.currentTime;
  st.lastOutputTime = st.thr;
  ++run.stats.outputCount;
}

// processSample's steps for the file lines; false when the run stops.
bool sampleStep(RunState& run, Files& files, bool decoded) {
  SampleStageState& st = run.stage;
  NavSample& s = run.nav;
  RunClock& clock = run.clock;
  const RunParameters& p = run.params;

  if (s.tag - s.prevTag < 0) st.navRollover = st.navRollover + scale::kRolloverPeriod;
  st.sampleGpsTime = (st.navRollover + s.tag) + run.timeMark.egi2utc;
  clock.currentTime = st.sampleGpsTime * scale::kHoursPerSecond;
  st.thr = clock.currentTime + clock.dayOffsetHours;
  if (run.timeMark.count >= 2) {
    if (run.timeMark.count == 2) st.intHeight = s.h;
    if (st.thr > 36) st.thr = st.thr - 24;
    double d = st.sampleGpsTime - st.prevSampleGpsTime;
    if (d > 86400) d = d - 86400;
    if (d < -86400) d = d + 86400;
    if (st.thr < p.startTime || st.prevSampleGpsTime <= 0)
      st.intHeight = s.h;
    else
      st.intHeight = st.intHeight + s.vel3 * d;
  }
  st.prevSampleGpsTime = st.sampleGpsTime;
  if (decoded && p.velocityOutput && p.outputInterval > 0) {
    AverageSums& a = st.sums;
    ++a.sumCount;
    a.sumThr += st.thr;
    a.sumVel1 += s.vel1;
    a.sumVel2 += s.vel2;
    a.sumVel3 += s.vel3;
    a.sumAcc1 += s.acc1;
    a.sumAcc2 += s.acc2;
    a.sumAcc3 += s.acc3;
  }
  if (st.thr - st.lastOutputTime <= kTimeAdvanceGuard) return true;
  const double dt = clock.currentTime - clock.lastOutputCurrentTime;
  if (dt > stepThreshold(p.outputInterval) && st.thr > st.lastOutputTime) writeOutputStep(run, files);
  clock.firstSamplePending = false;
  return !(st.thr > p.stopTime);
}

}  // namespace

int main() {
  const ByteSource stdinBytes = [] {
    const int c = std::getc(stdin);
    return c == EOF ? -1 : c;
  };
  auto dialog = readDialog(stdinBytes);
  if (auto* bad = std::get_if<DialogError>(&dialog)) {
    std::fprintf(stderr, "snprintf_baseline: bad console input: %s\n", bad->message.c_str());
    return 2;
  }
  const RunSetup& setup = std::get<RunSetup>(dialog);
  std::FILE* recording = std::fopen(setup.fileName().c_str(), "rb");
  if (recording == nullptr) {
    std::perror(setup.fileName().c_str());
    return 1;
  }
  Files files;
  if (setup.parameters.velocityOutput) {
    files.velocity.emplace("vantrix.vel");
    files.verticalTest.emplace("test.vel");
  }
  TextSink console = TextSink::standardOutput();
  auto run = std::make_unique<RunState>(setup.parameters);
  BusLogReader reader(recording);
  while (reader.nextMessageToDispatch(*run, console)) {
    const std::int8_t sub = run->message.subaddress;
    const int words = run->message.payloadWords();
    if (sub == 8) {
      if (!decodeTimeMark(reader, *run, console, words)) break;
      continue;
    }
    bool decoded = false;
    if (sub == 17 || sub == 29) {
      if (!decodeNavigation(reader, *run, words)) break;
      decoded = true;
    }
    if (!sampleStep(*run, files, decoded)) break;
  }
  console.flush();
  reader.stopReading();  // the helper thread is done with the file before it is closed
  std::fclose(recording);
  return 0;
}
