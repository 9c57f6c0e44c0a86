/*
 * Builds the text of job.json by hand, field by field in a fixed order. Strings pass through
 * jsonString, which copies multi-byte UTF-8 sequences, escapes what JSON requires and replaces
 * stray bytes, since paths and arguments on Linux can hold arbitrary bytes. Numbers and booleans
 * are written bare.
 */
#include "job/JobRecord.h"

#include <cstdio>

namespace vantrix::job {
namespace {

// Length of the well-formed UTF-8 sequence at s[i], 0 when there is none.
std::size_t utf8Length(const std::string& s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
  // byte such as 0x82 matches no case and gives 0.
  const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  // A sequence cut off by the end of the text counts as invalid, which also keeps the loop below
  // within the string.
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return 0;
  }
  return n;
}

std::string jsonArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + jsonString(items[i]);
  return out + "]";
}

}  // namespace

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t n = utf8Length(text, i);
    if (n == 0) {
      out += "\\ufffd";
      // Advances by a single byte, so a truncated E2 82 at the end of the text yields two
      // replacement characters.
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(text, i, n);
      i += n;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
    ++i;
  }
  return out + "\"";
}

std::string toJson(const JobRecord& r) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", r.seconds);
  const JobOptions& o = r.options;
  std::string out = "{\n";
  out += "  \"recording\": " + jsonString(r.recording) + ",\n";
  out += "  \"recording_link\": " + jsonString(r.recordingLink) + ",\n";
  out += "  \"command\": " + jsonArray(r.command) + ",\n";
  out += "  \"vantrix\": " + jsonString(r.vantrix) + ",\n";
  // The numeric options are quoted because they are kept as typed, and a form such as "+1.5" is
  // not a valid JSON number.
  out += "  \"options\": {\"sub\": " + jsonString(o.subaddress) +
         ", \"interval\": " + jsonString(o.interval) + ", \"start\": " + jsonString(o.start) +
         ", \"stop\": " + jsonString(o.stop) + ", \"velocities\": " + (o.velocities ? "true" : "false") +
         ", \"report\": " + (o.report ? "true" : "false") + "},\n";
  out += "  \"host\": " + jsonString(r.host) + ",\n";
  out += "  \"started_utc\": " + jsonString(r.startedUtc) + ",\n";
  out += "  \"seconds\": " + std::string(seconds) + ",\n";
  out += "  \"exit_status\": " + std::to_string(r.exitStatus) + ",\n";
  // null means that no report was made, which differs from 0, a report that succeeded.
  out += "  \"report_status\": " + (r.reportStatus ? std::to_string(*r.reportStatus) : "null") + "\n";
  return out + "}\n";
}

}  // namespace vantrix::job
