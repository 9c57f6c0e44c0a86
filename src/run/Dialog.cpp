#include "run/Dialog.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "run/MessageText.h"

namespace vantrix {
namespace {

// The values of the list: subaddress, output interval, start time, stop time, velocity flag.
constexpr int kDialogValues = 5;
// A repeat count r*v gives at most this many values; no more than kDialogValues are ever taken.
constexpr long kMostRepeats = 1000;

bool isBlank(int c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::int8_t> parseSubaddress(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;  // one sign only
  }
  if (s.empty()) return std::nullopt;
  long value = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() ||
      value < std::numeric_limits<std::int8_t>::min() || value > std::numeric_limits<std::int8_t>::max())
    return std::nullopt;
  return static_cast<std::int8_t>(value);
}

// A number with or without a decimal point or exponent (E or D, as the dialog's users write them).
// A value too small for a double takes the nearest one (0 or a subnormal); only a value too large
// for one is refused.
std::optional<double> parseTime(std::string_view s) {
  std::string text(s);
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false;
  while (i < text.size() && isDigit(text[i])) ++i, digits = true;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, digits = true;
  }
  if (!digits) return std::nullopt;
  if (i < text.size()) {
    char& e = text[i];
    if (e != 'e' && e != 'E' && e != 'd' && e != 'D') return std::nullopt;
    e = 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t expStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == expStart || i != text.size()) return std::nullopt;
  }
  const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
  double value = 0.0;
  const auto r = std::from_chars(begin, text.data() + text.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone when it rounds to zero or to an infinity; strtod gives
    // the nearest double of the same (already checked) text, signed zero or infinity.
    value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
  }
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<bool> parseFlag(std::string_view s) {
  if (!s.empty() && s.front() == '.') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  if (s.front() == 'T' || s.front() == 't') return true;
  if (s.front() == 'F' || s.front() == 'f') return false;
  return std::nullopt;
}

// The console input as bytes and line ends; one byte or line end can be given back.
class DialogInput {
 public:
  static constexpr int kEnd = -1;      // the input has ended
  static constexpr int kLineEnd = -2;  // LF, CR LF, or a CR at the end of the input

  explicit DialogInput(const ByteSource& source) : source_(source) {}

  // The next byte, line end or end of the input.
  int next() {
    if (given_ != kNone) return std::exchange(given_, kNone);
    const int c = take();
    if (c == '\n') return kLineEnd;
    if (c == '\r') {
      const int after = take();
      if (after == '\n' || after == kEnd) return kLineEnd;
      ahead_ = after;  // a CR inside a line is an ordinary character
    }
    return c;
  }

  // `c`, just returned by next, is returned by it once more.
  void giveBack(int c) { given_ = c; }

 private:
  static constexpr int kNone = -3;

  int take() { return ahead_ != kNone ? std::exchange(ahead_, kNone) : source_(); }

  const ByteSource& source_;
  int ahead_ = kNone;  // a byte read past a CR
  int given_ = kNone;
};

// Walks the value list over as many lines as it takes.
class ListReader {
 public:
  explicit ListReader(DialogInput& in) : in_(in) {}

  enum class Kind { Value, Null, End, Slash, TooLong };
  struct Token {
    Kind kind;
    std::string text;  // for TooLong, the first kMaxValueLength bytes
  };

  // The next value (or null value), the slash, or the end of the input.
  Token next() {
    if (repeatLeft_ > 0) {
      --repeatLeft_;
      return repeated_;
    }
    Token t = scan();
    if (t.kind == Kind::Value) {
      const auto star = t.text.find('*');
      if (star != std::string::npos) {
        const std::string_view count(t.text.data(), star);
        long r = 0;
        const auto res = std::from_chars(count.data(), count.data() + count.size(), r);
        if (!count.empty() && res.ec == std::errc() && res.ptr == count.data() + count.size() && r >= 1) {
          const std::string value = t.text.substr(star + 1);
          repeated_ = value.empty() ? Token{Kind::Null, {}} : Token{Kind::Value, value};
          repeatLeft_ = r > kMostRepeats ? kMostRepeats : r - 1;
          return repeated_;
        }
      }
    }
    return t;
  }

 private:
  static bool endsValue(int c) {
    return isBlank(c) || c == ',' || c == '/' || c == DialogInput::kLineEnd || c == DialogInput::kEnd;
  }

  Token scan() {
    for (;;) {
      const int c = in_.next();
      // A line end separates like a blank; the list may go on over several lines.
      if (isBlank(c) || c == DialogInput::kLineEnd) continue;
      if (c == DialogInput::kEnd) return {Kind::End, {}};
      if (c == ',') {
        // A comma right after a value closes it; a comma with no value before it is a null.
        if (afterValue_) {
          afterValue_ = false;
          continue;
        }
        return {Kind::Null, {}};
      }
      if (c == '/') return {Kind::Slash, {}};
      Token t{Kind::Value, std::string(1, static_cast<char>(c))};
      for (;;) {
        const int d = in_.next();
        if (endsValue(d)) {
          // The comma or slash is read again as the next token's start; blanks and line ends
          // are only separators.
          if (d == ',' || d == '/') in_.giveBack(d);
          break;
        }
        if (t.text.size() == kMaxValueLength) return {Kind::TooLong, std::move(t.text)};
        t.text += static_cast<char>(d);
      }
      afterValue_ = true;
      return t;
    }
  }

  DialogInput& in_;
  bool afterValue_ = false;
  Token repeated_{Kind::Null, {}};
  long repeatLeft_ = 0;
};

// The name line: the first 72 characters kept, the rest (a NUL too) read and dropped as it comes.
enum class NameLine { Read, InputEnded, HoldsNul };
NameLine readNameLine(DialogInput& in, std::string& kept) {
  for (bool begun = false;; begun = true) {
    const int c = in.next();
    if (c == DialogInput::kEnd) return begun ? NameLine::Read : NameLine::InputEnded;
    if (c == DialogInput::kLineEnd) return NameLine::Read;
    if (kept.size() == kRecordingNameLength) continue;  // past the characters that count
    // A NUL would end the name the system is given before the end of the name shown.
    if (c == 0) return NameLine::HoldsNul;
    kept += static_cast<char>(c);
  }
}

}  // namespace

std::string RunSetup::fileName() const {
  const auto end = recordingName.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : recordingName.substr(0, end + 1);
}

std::variant<RunSetup, DialogError> readDialog(const ByteSource& input) {
  DialogInput in(input);
  RunSetup setup;
  switch (readNameLine(in, setup.recordingName)) {
    case NameLine::InputEnded: return DialogError{"the input ended before the recording's name"};
    case NameLine::HoldsNul: return DialogError{"the recording's name line holds a NUL byte"};
    case NameLine::Read: break;
  }
  setup.recordingName.resize(kRecordingNameLength, ' ');
  if (setup.fileName().empty()) return DialogError{"no recording name"};

  static constexpr const char* kFieldNames[kDialogValues] = {
      "the subaddress", "the output interval", "the start time", "the stop time", "the velocity flag"};
  RunParameters& p = setup.parameters;
  ListReader list(in);
  for (int field = 0; field < kDialogValues; ++field) {
    const ListReader::Token t = list.next();
    if (t.kind == ListReader::Kind::Slash) break;
    if (t.kind == ListReader::Kind::End)
      return DialogError{std::string("the input ended before ") + kFieldNames[field]};
    if (t.kind == ListReader::Kind::TooLong)
      return DialogError{std::string(kFieldNames[field]) + " is longer than " +
                         std::to_string(kMaxValueLength) + " characters: " + quotedForMessage(t.text)};
    if (t.kind == ListReader::Kind::Null) continue;
    switch (field) {
      case 0: {
        const auto v = parseSubaddress(t.text);
        if (!v)
          return DialogError{"the subaddress must be a whole number from -128 to 127, not " +
                             quotedForMessage(t.text)};
        p.wantedSubaddress = *v;
        break;
      }
      case 1:
      case 2:
      case 3: {
        const auto v = parseTime(t.text);
        if (!v)
          return DialogError{std::string(kFieldNames[field]) + " must be a number, not " +
                             quotedForMessage(t.text)};
        (field == 1 ? p.outputInterval : field == 2 ? p.startTime : p.stopTime) = *v;
        break;
      }
      default: {
        const auto v = parseFlag(t.text);
        if (!v) return DialogError{"the velocity flag must be T or F, not " + quotedForMessage(t.text)};
        p.velocityOutput = *v;
        break;
      }
    }
  }
  return setup;
}

}  // namespace vantrix
