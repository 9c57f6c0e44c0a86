#include "run/Dialog.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace vantrix {
namespace {

// The values of the list: subaddress, output interval, start time, stop time, velocity flag.
constexpr int kDialogValues = 5;
// A repeat count r*v gives at most this many values; no more than kDialogValues are ever taken.
constexpr long kMostRepeats = 1000;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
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

// Walks the value list over as many lines as it takes.
class ListReader {
 public:
  explicit ListReader(const LineSource& nextLine) : nextLine_(nextLine) {}

  enum class Kind { Value, Null, End, Slash };
  struct Token {
    Kind kind;
    std::string text;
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
  Token scan() {
    for (;;) {
      if (pos_ >= line_.size()) {
        // A line end separates like a blank; the list may go on over several lines.
        if (!nextLine_(line_)) return {Kind::End, {}};
        pos_ = 0;
        continue;
      }
      const char c = line_[pos_];
      if (isBlank(c)) {
        ++pos_;
        continue;
      }
      if (c == ',') {
        ++pos_;
        // A comma right after a value closes it; a comma with no value before it is a null.
        if (afterValue_) {
          afterValue_ = false;
          continue;
        }
        return {Kind::Null, {}};
      }
      if (c == '/') {
        ++pos_;
        return {Kind::Slash, {}};
      }
      std::size_t end = pos_;
      while (end < line_.size() && !isBlank(line_[end]) && line_[end] != ',' && line_[end] != '/') ++end;
      Token t{Kind::Value, line_.substr(pos_, end - pos_)};
      pos_ = end;
      afterValue_ = true;
      return t;
    }
  }

  const LineSource& nextLine_;
  std::string line_;
  std::size_t pos_ = 0;
  bool afterValue_ = false;
  Token repeated_{Kind::Null, {}};
  long repeatLeft_ = 0;
};

}  // namespace

std::string RunSetup::fileName() const {
  // A tab counts as a blank, at the end of the name as everywhere in the dialog.
  const auto end = recordingName.find_last_not_of(" \t");
  return end == std::string::npos ? std::string() : recordingName.substr(0, end + 1);
}

std::variant<RunSetup, DialogError> readDialog(const LineSource& nextLine) {
  RunSetup setup;
  std::string first;
  if (!nextLine(first)) return DialogError{"the input ended before the recording's name"};
  setup.recordingName = first.substr(0, kRecordingNameLength);
  setup.recordingName.resize(kRecordingNameLength, ' ');
  if (setup.fileName().find_first_not_of(" \t") == std::string::npos) return DialogError{"no recording name"};

  static constexpr const char* kFieldNames[kDialogValues] = {
      "the subaddress", "the output interval", "the start time", "the stop time", "the velocity flag"};
  RunParameters& p = setup.parameters;
  ListReader list(nextLine);
  for (int field = 0; field < kDialogValues; ++field) {
    const ListReader::Token t = list.next();
    if (t.kind == ListReader::Kind::Slash) break;
    if (t.kind == ListReader::Kind::End)
      return DialogError{std::string("the input ended before ") + kFieldNames[field]};
    if (t.kind == ListReader::Kind::Null) continue;
    switch (field) {
      case 0: {
        const auto v = parseSubaddress(t.text);
        if (!v)
          return DialogError{"the subaddress must be a whole number from -128 to 127, not \"" + t.text +
                             "\""};
        p.wantedSubaddress = *v;
        break;
      }
      case 1:
      case 2:
      case 3: {
        const auto v = parseTime(t.text);
        if (!v)
          return DialogError{std::string(kFieldNames[field]) + " must be a number, not \"" + t.text + "\""};
        (field == 1 ? p.outputInterval : field == 2 ? p.startTime : p.stopTime) = *v;
        break;
      }
      default: {
        const auto v = parseFlag(t.text);
        if (!v) return DialogError{"the velocity flag must be T or F, not \"" + t.text + "\""};
        p.velocityOutput = *v;
        break;
      }
    }
  }
  return setup;
}

}  // namespace vantrix
