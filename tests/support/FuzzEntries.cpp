/*
 * Turns arbitrary bytes into inputs for three parts of the program (the whole run, the dialog and
 * the number fields) and checks what comes back; an entry returns an empty string when its checks
 * hold, or text describing the first failure. A whole run splits its input into a short header of
 * parameters and a recording, runs the record loop and the summary with output to memory, checks
 * the shape of the lines and the counters, then repeats the run with other buffering and on
 * several threads and compares the texts. The dialog is read twice, as given and with its later
 * lines joined. The fields are checked chunk by chunk, fixed-point ones by comparing two routes
 * and integer ones against an expectation built here.
 */
#include "support/FuzzEntries.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include <sys/mman.h>
#include <unistd.h>

#include "buslog/BusLogReader.h"
#include "output/RunOutputs.h"
#include "output/RunSummary.h"
#include "run/CoreRun.h"
#include "run/Dialog.h"
#include "run/Run.h"
#include "state/RunState.h"
#include "text/FieldFormat.h"
#include "text/TextSink.h"

namespace vantrix::fuzzing {
namespace {

// Assembles the value by shifts, so the result does not depend on the byte order of the host. The
// bytes FF FF give 65535 as unsigned, which becomes -1 in the signed type.
std::int16_t le16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

std::uint64_t le64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  // Runs from the last byte to the first, so p[0] ends up in the lowest eight bits: 01 02 followed
  // by six zeros gives 0x0201. All eight bytes must be readable.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Seventeen significant digits identify a double uniquely, and the hexadecimal form shows its
// exact bits, so a failing value can be reproduced from the message alone.
std::string describe(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g (%a)", v, v);
  return text;
}

// ---- whole run ----------------------------------------------------------------------------

constexpr std::array<double, 8> kIntervals = {0.0, 0.02, 0.1, 1.0, -0.5, 99.995, 1e6, 1e300};

// The views point into the caller's text, which must outlive them. An empty text gives no lines,
// and "a\n" and "a" both give the one line "a", so a caller that cares about the final line end
// has to test for it before splitting.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);  // an unfinished last line: the caller reports it
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Every line of a text file: exactly `length` characters, beginning with a blank, ended by CR LF.
std::string checkFileLines(const std::string& text, std::size_t length, const char* file) {
  // A file without any lines passes: a run may reach no output step.
  if (!text.empty() && text.back() != '\n') return std::string(file) + ": unfinished last line";
  for (std::string_view line : splitLines(text)) {
    // splitLines has taken the LF away, so the CR must now be the last character.
    if (line.empty() || line.back() != '\r')
      return std::string(file) + ": a line does not end in CR LF: \"" + std::string(line) + "\"";
    line.remove_suffix(1);
    // The expected length leaves out both CR and LF. The size is compared first, so front() is not
    // reached on a line left empty by removing its CR, given the nonzero lengths the callers pass.
    if (line.size() != length || line.front() != ' ' || line.find('\r') != std::string_view::npos)
      return std::string(file) + ": line of " + std::to_string(line.size()) + " characters, not " +
             std::to_string(length) + ": \"" + std::string(line) + "\"";
  }
  return {};
}

// Counts line ends, which equals the number of lines only when the last one is finished; wholeRun
// calls this after checkFileLines has made sure of that.
std::uint64_t lineCount(const std::string& text) {
  return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

// The console: lines ended by LF alone, every one beginning with a blank except the empty first
// line of the summary, which is the seventh line from the end.
std::string checkConsole(const std::string& text) {
  if (text.empty() || text.back() != '\n') return "console: unfinished last line";
  const std::vector<std::string_view> lines = splitLines(text);
  if (lines.size() < 7) return "console: fewer lines than the summary has";
  const std::size_t summary = lines.size() - 7;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.find('\r') != std::string_view::npos) return "console: a CR in line " + std::to_string(i + 1);
    // The empty line is required at the summary's start and refused everywhere else, so an extra
    // or missing summary line shows up here or in the comparison of starts.
    if (i == summary ? !line.empty() : (line.empty() || line.front() != ' '))
      return "console: line " + std::to_string(i + 1) + " is \"" + std::string(line) + "\"";
  }
  // The fixed beginning of a summary line and its whole length without the LF; the values between
  // are not checked here.
  struct Expected {
    std::string_view start;
    std::size_t length;
  };
  static constexpr Expected kSummary[6] = {
      {" Date: ", 17},
      {" Start pc time  ", 55},
      {" Start GPS time ", 32},
      {" Total records read:", 72},
      {" No of recs subadr 6,8,16,17,29: ", 73},
      {" Average logging rate:", 72},
  };
  for (std::size_t i = 0; i < 6; ++i) {
    const std::string_view line = lines[summary + 1 + i];
    if (line.substr(0, kSummary[i].start.size()) != kSummary[i].start || line.size() != kSummary[i].length)
      return "console: summary line " + std::to_string(i + 2) + " is \"" + std::string(line) + "\"";
  }
  return {};
}

// What is kept of a run once its state and sinks are gone. The velocity and verticalTest texts
// stay empty when velocity output was not asked for, so two runs with the same parameters can be
// compared on all four texts.
struct RunText {
  std::string failure;  // set when the run could not be set up
  std::string console, coordinates, velocity, verticalTest;
  RunStatistics stats;
  std::int64_t timeMarks = 0;
};

// A regular file in memory holding the recording, open for reading from its start, unbuffered;
// nullptr when the system gives none.
std::FILE* regularFileWith(const std::uint8_t* bytes, std::size_t size) {
  const int fd = memfd_create("vantrix-recording", 0);
  if (fd < 0) return nullptr;
  std::size_t done = 0;
  while (done < size) {
    // write may take fewer bytes than it was offered, so the loop goes on from where it stopped. A
    // result of zero counts as a failure too, otherwise the loop could repeat without progress.
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n <= 0) {
      ::close(fd);
      return nullptr;
    }
    done += static_cast<std::size_t>(n);
  }
  // Writing left the file offset at the end, and a stream made there would read nothing. If fdopen
  // fails the descriptor still belongs to this function and is closed below; once it succeeds,
  // closing the stream closes the descriptor and the memory file goes with it.
  std::FILE* file = ::lseek(fd, 0, SEEK_SET) == 0 ? fdopen(fd, "rb") : nullptr;
  if (file == nullptr) {
    ::close(fd);
    return nullptr;
  }
  // Has to come before any read, since the buffering of a stream can only be set before its first
  // operation.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

// The record loop and the summary over the recording's bytes, read through a stream as a file
// would be, `blockWords` words at a time; every line goes to memory. With `cores`, the loop on
// several cores over a regular file holding the bytes instead (`onCores` false when it could not
// run there).
RunText runInMemory(const RunParameters& p, const std::uint8_t* bytes, std::size_t size,
                    std::size_t blockWords, const CoreRunOptions* cores = nullptr, bool* onCores = nullptr) {
  // When `cores` is given, `onCores` must point to a bool, as it is written without a test, and
  // `blockWords` is not used.
  RunText result;
  static char noBytes = 0;
  // An empty recording may come with a null pointer, and fmemopen given a null buffer would
  // allocate one of its own; the static byte gives it a real address. Casting const away does no
  // harm because the stream is opened for reading only.
  void* buffer = size > 0 ? const_cast<std::uint8_t*>(bytes) : static_cast<void*>(&noBytes);
  std::FILE* recording = cores != nullptr ? regularFileWith(bytes, size) : fmemopen(buffer, size, "rb");
  if (recording == nullptr) {
    result.failure = "cannot make the recording's stream";
    return result;
  }

  using LineEnd = TextSink::LineEnd;
  // The line ends chosen here are the ones that checkConsole (LF alone) and checkFileLines (CR LF)
  // insist on.
  TextSink console = TextSink::memory(LineEnd::Lf);
  TextSink coordinates = TextSink::memory(LineEnd::CrLf);
  // `out` receives the addresses of the sinks inside these optionals, or null without velocity
  // output. They must therefore stay in place until the loop and the summary are done.
  std::optional<TextSink> velocity, verticalTest;
  if (p.velocityOutput) {
    velocity.emplace(TextSink::memory(LineEnd::CrLf));
    verticalTest.emplace(TextSink::memory(LineEnd::CrLf));
  }
  RunOutputs out{console, coordinates, velocity ? &*velocity : nullptr,
                 verticalTest ? &*verticalTest : nullptr};

  auto run = std::make_unique<RunState>(p);
  if (cores != nullptr) {
    std::optional<BusLogReader::ReadFailure> failure;
    *onCores = runRecordLoopOnCores(*run, recording, out, nullptr, *cores, failure);
  } else {
    // The reader lives only in this branch, so it is gone before the stream it reads from is
    // closed.
    BusLogReader reader(recording, blockWords);
    runRecordLoop(*run, reader, out);
  }
  std::fclose(recording);
  // Must follow the record loop, whose counters it reports, and precede the copying of the console
  // text: checkConsole looks for the summary in the last seven lines.
  writeSummary(*run, console);

  result.console = console.text();
  result.coordinates = coordinates.text();
  if (velocity) result.velocity = velocity->text();
  if (verticalTest) result.verticalTest = verticalTest->text();
  result.stats = run->stats;
  result.timeMarks = run->timeMark.count;
  return result;
}

// Relations that must hold between the counters whatever the recording contains.
std::string checkCounters(const RunParameters& p, const RunText& run) {
  const RunStatistics& s = run.stats;
  // Not an equality: messages with other subaddresses add to the total alone.
  if (s.countSub6 + s.countSub8 + s.countSub16 + s.countSub17 + s.countSub29 > s.messageCount)
    return "counters: the per-subaddress counts exceed the message count";
  // Every time mark read behind a good header is decoded (and counted before its payload).
  if (run.timeMarks != s.countSub8) return "counters: time marks decoded differ from those read";
  const std::int8_t wanted = p.wantedSubaddress;
  // Only 17 and 29 carry navigation messages that can be wanted. With any other choice, such as 8,
  // the expected number is zero however many records of 17 or 29 were read.
  const std::int64_t wantedNav = wanted == 17 ? s.countSub17 : wanted == 29 ? s.countSub29 : 0;
  if (s.navMessageCount != wantedNav)
    return "counters: navigation messages decoded differ from the wanted ones read";
  return {};
}

// ---- dialog -------------------------------------------------------------------------------

std::variant<RunSetup, DialogError> readBytes(std::string_view text) {
  std::size_t next = 0;
  const ByteSource source = [&] {
    // The cast to unsigned char keeps a byte 0xFF at 255, apart from the -1 that means the end.
    // After the end, further calls go on returning -1.
    return next < text.size() ? static_cast<unsigned char>(text[next++]) : -1;
  };
  return readDialog(source);
}

// The input with every line end after the name line (LF, CR LF, a CR at the end) turned into a
// blank.
std::string joinedAfterName(std::string_view text) {
  const auto nameEnd = text.find('\n');
  // Without an LF there is only the name line, and the text returned equals the input, which tells
  // dialog that there is no second form to compare.
  if (nameEnd == std::string_view::npos) return std::string(text);
  std::string joined(text.substr(0, nameEnd + 1));
  for (std::size_t i = nameEnd + 1; i < text.size(); ++i) {
    const char c = text[i];
    // A CR before an LF goes with it; one at the very end is a line end of its own (dropping it
    // would make the CR before it the last).
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    // "n\n17\r\n0.1\r" becomes "n\n17 0.1 ": the CR before the LF is dropped, the LF turns into a
    // blank, and so does the final CR. A CR followed by any other character is kept as it is.
    joined += c == '\n' || (c == '\r' && i + 1 == text.size()) ? ' ' : c;
  }
  return joined;
}

// The doubles are compared by their bits, so 0.0 and -0.0 count as different while a NaN equals
// one of the same pattern; == would do the opposite in both cases.
bool sameParameters(const RunParameters& a, const RunParameters& b) {
  return a.wantedSubaddress == b.wantedSubaddress && a.velocityOutput == b.velocityOutput &&
         std::bit_cast<std::uint64_t>(a.outputInterval) == std::bit_cast<std::uint64_t>(b.outputInterval) &&
         std::bit_cast<std::uint64_t>(a.startTime) == std::bit_cast<std::uint64_t>(b.startTime) &&
         std::bit_cast<std::uint64_t>(a.stopTime) == std::bit_cast<std::uint64_t>(b.stopTime);
}

std::string describe(const std::variant<RunSetup, DialogError>& r) {
  if (const auto* e = std::get_if<DialogError>(&r)) return "error \"" + e->message + "\"";
  const RunSetup& s = std::get<RunSetup>(r);
  const RunParameters& p = s.parameters;
  return "name \"" + s.recordingName + "\", " + std::to_string(p.wantedSubaddress) + ", " +
         describe(p.outputInterval) + ", " + describe(p.startTime) + ", " + describe(p.stopTime) + ", " +
         (p.velocityOutput ? "T" : "F");
}

// ---- fields -------------------------------------------------------------------------------

constexpr std::array<double, 23> kPowersOf10 = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Bits 0 and 1 of the first byte choose the kind of value, bit 3 flips the sign, bits 4 and 5 give
// the number of steps to a neighbouring double and bit 7 their direction. Bits 2 and 6 are left to
// fieldFormat. The value itself is made from bytes 3 to 10 of the chunk.
double makeDouble(const std::uint8_t* chunk, int decimals) {
  const std::uint8_t mode = chunk[0];
  const std::uint8_t* raw = chunk + 3;
  const std::uint64_t bits = le64(raw);
  double v = 0.0;
  switch (mode & 3) {
    case 0:  // any double at all
      v = std::bit_cast<double>(bits);
      break;
    case 1: {  // a random significand, binary exponent -80 to 60
      // The remainder runs from 0 to 140, so the biased exponent runs from 943 to 1083, which
      // keeps clear of zeros, subnormals, infinities and NaN. The significand takes the low 52
      // bits and so shares none with raw[7].
      const std::uint64_t exponent = static_cast<std::uint64_t>(1023 - 80 + raw[7] % 141);
      v = std::bit_cast<double>((bits & ((std::uint64_t{1} << 52) - 1)) | (exponent << 52));
      break;
    }
    case 2: {  // near the point halfway between two neighbours at `decimals` decimals
      static constexpr std::uint64_t kLimits[17] = {1,
                                                    10,
                                                    100,
                                                    1000,
                                                    10000,
                                                    100000,
                                                    1000000,
                                                    10000000,
                                                    100000000,
                                                    1000000000,
                                                    10000000000,
                                                    100000000000,
                                                    1000000000000,
                                                    10000000000000,
                                                    100000000000000,
                                                    1000000000000000,
                                                    10000000000000000};
      // The first byte picks the upper bound, from 1 to 10^16, so small and large magnitudes both
      // turn up often; the shift keeps that byte out of k itself.
      const std::uint64_t k = (bits >> 8) % kLimits[raw[0] % 17];
      // The table ends at 10^22, the largest power of ten that a double holds exactly; beyond
      // that, more decimals use the last entry.
      const int d = decimals < 22 ? decimals : 22;
      // With k = 123 and two decimals this is 123.5 / 100 = 1.235, between 1.23 and 1.24. The
      // division may round, so the double can lie just beside the halfway point, where a fast
      // route is most likely to round the wrong way.
      v = (static_cast<double>(k) + 0.5) / kPowersOf10[static_cast<std::size_t>(d)];
      break;
    }
    default: {  // a decimal-looking value: an integer over a power of ten
      // The low four bytes give the integer and the fifth the power: 12345 with raw[4] = 3 gives
      // 12.345.
      const auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
      v = static_cast<double>(n) / kPowersOf10[raw[4] % kPowersOf10.size()];
      break;
    }
  }
  if (mode & 8) v = -v;
  const int nudge = (mode >> 4) & 3;
  // Zero to three steps, taken after the sign change, so the direction is along the number line
  // and not by magnitude. An infinity or NaN is accepted here too; nextafter keeps a NaN a NaN.
  for (int i = 0; i < nudge; ++i) v = std::nextafter(v, (mode & 0x80) ? -INFINITY : INFINITY);
  return v;
}

// "F9.6", "I3.2".
std::string fieldName(char kind, int width, int detail) {
  char name[32];
  std::snprintf(name, sizeof name, "%c%d.%d", kind, width, detail);
  return name;
}

// Tests the set of characters only, not their order; the letters are those of NaN and Inf.
bool fixedFieldCharacters(std::string_view field) {
  return field.find_first_not_of("0123456789 .-*NaInf") == std::string_view::npos;
}

std::string checkFixed(int width, int decimals, double value) {
  const auto w = static_cast<std::size_t>(width);
  // Buffers of exactly the field's width, so a write past it is caught; pre-filled with a byte
  // no field holds, so a column left unwritten is caught too.
  std::unique_ptr<char[]> fast(new char[w]), exact(new char[w]);
  std::memset(fast.get(), 1, w);
  std::memset(exact.get(), 1, w);
  formatFixed(fast.get(), width, decimals, value);
  formatFixedExact(exact.get(), width, decimals, value);
  const std::string_view f(fast.get(), w), e(exact.get(), w);
  const std::string what = fieldName('F', width, decimals) + " of " + describe(value);
  // The exact route is the yardstick, so its characters are checked first. The fast route needs no
  // such check of its own, as the next comparison demands the same text.
  if (!fixedFieldCharacters(e)) return what + ": the exact route wrote \"" + std::string(e) + "\"";
  if (f != e) return what + ": fast route \"" + std::string(f) + "\", exact route \"" + std::string(e) + "\"";
  return {};
}

// Works out the expected field without formatInteger: value -7 in I5.3 has one digit, needs three,
// takes four columns with its sign and must read " -007". In I3.3 it does not fit, and the field
// must be all asterisks.
std::string checkInteger(int width, int minDigits, std::int64_t value) {
  const auto w = static_cast<std::size_t>(width);
  std::unique_ptr<char[]> out(new char[w]);
  std::memset(out.get(), 1, w);
  formatInteger(out.get(), width, minDigits, value);
  const std::string_view field(out.get(), w);
  const std::string what = fieldName('I', width, minDigits) + " of " + std::to_string(value);
  if (field.find_first_not_of("0123456789 -*") != std::string_view::npos)
    return what + ": wrote \"" + std::string(field) + "\"";

  const bool negative = value < 0;
  // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude
  // 9223372036854775808 has no signed counterpart.
  const std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  const std::size_t wanted = std::max<std::size_t>(digits.size(), static_cast<std::size_t>(minDigits));
  const bool fits = wanted + (negative ? 1 : 0) <= w;
  const bool stars = field.find_first_not_of('*') == std::string_view::npos;
  if (!fits) return stars ? std::string() : what + ": does not fit, yet wrote \"" + std::string(field) + "\"";
  if (stars) return what + ": fits, yet wrote \"" + std::string(field) + "\"";

  // Blanks, a sign for a negative value, then the digits: zeros only to make up the minimum.
  std::string_view rest = field.substr(field.find_first_not_of(' '));
  if (negative) {
    if (rest.front() != '-') return what + ": no sign in \"" + std::string(field) + "\"";
    rest.remove_prefix(1);
  }
  // Comparing the whole remainder also rules out blanks after the digits and zeros beyond the
  // minimum.
  if (rest != std::string(wanted - digits.size(), '0') + digits)
    return what + ": wrote \"" + std::string(field) + "\"";
  return {};
}

}  // namespace

// Writes the header that wholeRun reads back: flags in byte 0, the subaddress in byte 1, interval,
// start and stop in bytes 2 to 7, the block size in byte 8. The two must change together, or
// stored inputs will mean something else.
std::vector<std::uint8_t> wholeRunInput(const WholeRunParameters& p,
                                        const std::vector<std::uint8_t>& recording) {
  std::vector<std::uint8_t> input;
  input.reserve(kWholeRunHeaderBytes + recording.size());
  input.push_back(p.flags);
  input.push_back(static_cast<std::uint8_t>(p.rawSubaddress));
  // Low byte first, as le16 expects. An interval of 64 is stored as 40 00 and, without flag 0x20,
  // is read back as 64 / 64.0 = 1.0.
  for (const std::int16_t v : {p.interval, p.start, p.stop}) {
    input.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) & 0xFF));
    input.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
  }
  input.push_back(p.blockWords);
  for (const std::uint8_t b : recording) input.push_back(b);
  return input;
}

std::string wholeRun(const std::uint8_t* data, std::size_t size) {
  // Zeroed first, so an input shorter than the header is read as if padded with zeros and has an
  // empty recording.
  std::uint8_t h[kWholeRunHeaderBytes] = {};
  const std::size_t headerBytes = std::min(size, kWholeRunHeaderBytes);
  // The test avoids calling memcpy with a pointer that may be null when the size is zero.
  if (headerBytes > 0) std::memcpy(h, data, headerBytes);

  RunParameters p;
  switch (h[0] & 3) {
    case 0: p.wantedSubaddress = 17; break;
    case 1: p.wantedSubaddress = 29; break;
    case 2: p.wantedSubaddress = 8; break;
    // Takes any value from -128 to 127, including subaddresses for which the run has nothing to
    // decode.
    default: p.wantedSubaddress = static_cast<std::int8_t>(h[1]); break;
  }
  p.velocityOutput = (h[0] & 4) != 0;
  // The table brings in zero, a negative interval and huge ones. Otherwise the interval is a
  // multiple of 1/64 between -512 and just under 512, which a double holds exactly.
  p.outputInterval = (h[0] & 0x20) ? kIntervals[h[2] % kIntervals.size()] : le16(h + 2) / 64.0;
  p.startTime = (h[0] & 0x10) ? le16(h + 4) / 1024.0 : 0.0;
  p.stopTime = (h[0] & 8) ? le16(h + 6) / 1024.0 : 1e9;

  const std::uint8_t* recording = data + headerBytes;
  const std::size_t recordingBytes = size - headerBytes;
  // Only the exact byte 0x80 selects the default size. Any other gives 1 to 128 words from its low
  // seven bits (0x85 gives 6), so the size is never zero.
  const std::size_t blockWords = h[8] == 0x80 ? BusLogReader::kDefaultBlockWords : 1 + (h[8] & 0x7F);
  const RunText run = runInMemory(p, recording, recordingBytes, blockWords);
  if (!run.failure.empty()) return run.failure;

  std::string failure = checkConsole(run.console);
  if (failure.empty()) failure = checkFileLines(run.coordinates, 82, "vantrix.coo");
  if (failure.empty() && p.velocityOutput) {
    failure = checkFileLines(run.velocity, 83, "vantrix.vel");
    if (failure.empty()) failure = checkFileLines(run.verticalTest, 66, "test.vel");
    // Both lines are written at the same output steps, under the same start-time test.
    if (failure.empty() && lineCount(run.velocity) != lineCount(run.verticalTest))
      failure = "vantrix.vel and test.vel differ in their number of lines";
    // An upper bound only, since the start-time test can hold back the lines of an output step.
    if (failure.empty() && lineCount(run.velocity) > static_cast<std::uint64_t>(run.stats.outputCount))
      failure = "more velocity lines than output steps";
  }
  if (failure.empty() && lineCount(run.coordinates) > static_cast<std::uint64_t>(run.stats.outputCount))
    failure = "more coordinates lines than output steps";
  if (failure.empty()) failure = checkCounters(p, run);
  if (!failure.empty()) return failure;

  // Words are two bytes, so a recording of 100 bytes has 50 and a block of 51 takes it whole with
  // room to spare. A first run with blocks at least that long has already been the single-block
  // case and is not repeated.
  if (blockWords < recordingBytes / 2 + 1) {
    // The block size is a matter of buffering only: the same run with the whole recording in one
    // block must write the same lines.
    const RunText whole = runInMemory(p, recording, recordingBytes, recordingBytes / 2 + 1);
    const std::pair<const char*, std::string RunText::*> texts[] = {{"console", &RunText::console},
                                                                    {"vantrix.coo", &RunText::coordinates},
                                                                    {"vantrix.vel", &RunText::velocity},
                                                                    {"test.vel", &RunText::verticalTest}};
    for (const auto& [name, text] : texts)
      if (run.*text != whole.*text)
        return std::string(name) + " differs between blocks of " + std::to_string(blockWords) +
               " words and one block:\n" + run.*text + "\n---\n" + whole.*text;
  }
  // Nor do more threads change a line: the workers' chunks as long as the blocks were.
  const int threads = threadsForRun();
  if (threads > 1)
    return sameOnCores(p, recording, recordingBytes, threads, static_cast<std::int64_t>(blockWords));
  return {};
}

// Runs the recording once in the ordinary loop with the default block size and once on `threads`
// threads, then demands identical texts. Since wholeRun has already shown that block size changes
// nothing, a difference here points to the division into chunks.
std::string sameOnCores(const RunParameters& p, const std::uint8_t* recording, std::size_t size, int threads,
                        std::int64_t chunkWords) {
  const RunText one = runInMemory(p, recording, size, BusLogReader::kDefaultBlockWords);
  CoreRunOptions cores;
  cores.threads = threads;
  cores.chunkWords = chunkWords;
  cores.smallestBytes = 0;
  bool onCores = false;
  const RunText many = runInMemory(p, recording, size, 0, &cores, &onCores);
  // The stream failures come before the test of onCores, which also stays false when the
  // recording's stream could not be made and would hide the real reason.
  if (!one.failure.empty()) return one.failure;
  if (!many.failure.empty()) return many.failure;
  // Counts as a failure, because otherwise the comparison would pass or fail without the loop on
  // several cores having run.
  if (!onCores) return "the run on several cores did not start";
  const std::pair<const char*, std::string RunText::*> texts[] = {{"console", &RunText::console},
                                                                  {"vantrix.coo", &RunText::coordinates},
                                                                  {"vantrix.vel", &RunText::velocity},
                                                                  {"test.vel", &RunText::verticalTest}};
  for (const auto& [name, text] : texts)
    if (one.*text != many.*text)
      return std::string(name) + " differs between one thread and " + std::to_string(threads) +
             " threads with chunks of " + std::to_string(chunkWords) + " words:\n" + one.*text + "\n---\n" +
             many.*text;
  return {};
}

std::string dialog(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto result = readBytes(text);

  if (const auto* setup = std::get_if<RunSetup>(&result)) {
    const std::string name = setup->fileName();
    if (setup->recordingName.size() != kRecordingNameLength) return "the name is not 72 characters long";
    if (name.empty() || name.back() == ' ') return "bad file name \"" + name + "\"";
    // Compares against the raw input, so the reader may cut the name at its end but not alter it
    // or skip leading characters.
    if (text.compare(0, name.size(), name) != 0) return "the file name is not the start of the first line";
    if (name.find('\0') != std::string::npos) return "a NUL in the file name";
  } else {
    // A message shows at most a short, cut piece of the input, with no control byte.
    const std::string& message = std::get<DialogError>(result).message;
    if (message.size() > 200) return "a message of " + std::to_string(message.size()) + " bytes";
    for (const char c : message)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "a control byte in \"" + message + "\"";
  }

  // The same values with every line end after the name turned into a blank.
  const std::string joined = joinedAfterName(text);
  if (joined != text) {
    const auto once = readBytes(joined);
    // The kinds must agree before anything is compared: `same` guards the calls of std::get below,
    // which throw when the variant holds the other type.
    bool same = once.index() == result.index();
    if (same && result.index() == 0)
      same = std::get<RunSetup>(once).recordingName == std::get<RunSetup>(result).recordingName &&
             sameParameters(std::get<RunSetup>(once).parameters, std::get<RunSetup>(result).parameters);
    if (same && result.index() == 1)
      same = std::get<DialogError>(once).message == std::get<DialogError>(result).message;
    if (!same) return "over several lines: " + describe(result) + "; on one line: " + describe(once);
  }
  return {};
}

std::string fieldFormat(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  // The body runs once even for an empty input, with a chunk of zeros. A last piece shorter than a
  // chunk is padded with zeros in the same way, and `at` then equals the size and ends the loop.
  do {
    std::uint8_t chunk[kFieldChunkBytes] = {};
    const std::size_t n = std::min(kFieldChunkBytes, size - at);
    if (n > 0) std::memcpy(chunk, data + at, n);
    at += n;

    const bool wide = (chunk[0] & 4) != 0;
    const int maxWidth = wide ? kMaxFieldWidth : 40;
    // Keeps the width from 1 to maxWidth and the decimals from 0 to the width. Bytes 48 and 16
    // with a limit of 40 give 1 + 8 = 9 and 16 % 10 = 6, the field F9.6.
    const int width = 1 + chunk[1] % maxWidth;
    const int decimals = chunk[2] % (width + 1);
    std::string failure = checkFixed(width, decimals, makeDouble(chunk, decimals));
    if (!failure.empty()) return failure;

    // The integer field has its own bytes, 11 to 20, so it varies independently of the fixed one;
    // only the wide flag is shared.
    const int intWidth = 1 + chunk[11] % maxWidth;
    const int minDigits = chunk[12] % (intWidth + 1);
    auto value = static_cast<std::int64_t>(le64(chunk + 13));
    // Keeps the low 16 bits, so -32768 to 32767. Random 64-bit values mostly have 18 or more
    // digits and would seldom fit a narrow field.
    if (chunk[0] & 0x40) value = static_cast<std::int16_t>(value);
    failure = checkInteger(intWidth, minDigits, value);
    if (!failure.empty()) return failure;
  } while (at < size);
  return {};
}

}  // namespace vantrix::fuzzing
