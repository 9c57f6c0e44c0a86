/*
 * Turns command-line arguments into a ParseResult and supplies the help text. parseArguments walks
 * the arguments once, looks each name up in a table of setters or flags, and lets the entry write
 * straight into the result's Options. The setters lean on small parsers that take a string_view
 * and return an empty optional for text they do not accept in full, so syntax and range errors all
 * come back as a plain false. The first error ends the walk, and the options filled so far are
 * then meaningful only if the caller has checked the result's kind.
 */
#include "synth/Options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace vantrix::synth {
namespace {

// from_chars ignores the locale and takes no leading blank or plus sign. Comparing `end` with the
// end of the text rejects trailing characters such as "5s", and isfinite rejects "inf" and "nan",
// which from_chars itself would accept.
std::optional<double> toDouble(std::string_view s) {
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Digits only: from_chars takes no minus sign for an unsigned type, and a number beyond 64 bits
// sets ec instead of wrapping.
std::optional<std::uint64_t> toUnsigned(std::string_view s) {
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// "1048576", "512k", "64MiB", "1G": binary multiples.
std::optional<std::uint64_t> toSize(std::string_view s) {
  std::size_t digits = 0;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
  // A suffix without digits, such as "k", leaves an empty number here and is rejected.
  const auto number = toUnsigned(s.substr(0, digits));
  if (!number) return std::nullopt;
  static const std::map<std::string_view, unsigned> shifts = {{"", 0},   {"k", 10},   {"K", 10}, {"KiB", 10},
                                                              {"M", 20}, {"MiB", 20}, {"G", 30}, {"GiB", 30}};
  const auto it = shifts.find(s.substr(digits));
  // The bound is checked before shifting, so the result is at most 2^62 and no bits are lost: with
  // "G" (shift 30) the number may be up to 2^32. "64MiB" gives 64 << 20 = 67108864. Suffixes must
  // match exactly, so "MB" is refused.
  if (it == shifts.end() || *number > (std::uint64_t{1} << (62 - it->second))) return std::nullopt;
  return *number << it->second;
}

std::optional<CivilDate> toDate(std::string_view s) {
  // With the length and both dashes fixed, the substr calls below stay in range, and "2024-5-14"
  // fails for being nine characters long.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  const auto y = toUnsigned(s.substr(0, 4));
  const auto m = toUnsigned(s.substr(5, 2));
  const auto d = toUnsigned(s.substr(8, 2));
  if (!y || !m || !d) return std::nullopt;
  const CivilDate date{static_cast<int>(*y), static_cast<int>(*m), static_cast<int>(*d)};
  if (!isValidDate(date) || date.year < 2000 || date.year > 2127) return std::nullopt;
  return date;
}

// "HH:MM:SS", "HH:MM:SS.fff" or "HH:MM".
std::optional<double> toTimeOfDay(std::string_view s) {
  // The length test must come first; it makes s[2] and both two-digit fields readable.
  if (s.size() < 5 || s[2] != ':') return std::nullopt;
  const auto h = toUnsigned(s.substr(0, 2));
  const auto m = toUnsigned(s.substr(3, 2));
  double sec = 0;
  if (s.size() > 5) {
    if (s[5] != ':' || s.size() < 8) return std::nullopt;
    const auto v = toDouble(s.substr(6));
    // Testing s[6] for a digit rejects "-0", which the test for negative values lets through, and
    // forms such as ".5" that lack a leading digit. Seconds stop short of 60, so the result stays
    // below 86400; "09:30:00" gives 9 * 3600 + 30 * 60 = 34200.
    if (!v || *v < 0 || *v >= 60 || s[6] < '0' || s[6] > '9') return std::nullopt;
    sec = *v;
  }
  if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
  return static_cast<double>(*h) * 3600.0 + static_cast<double>(*m) * 60.0 + sec;
}

std::optional<Interval> toInterval(std::string_view s) {
  const auto colon = s.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto start = toDouble(s.substr(0, colon));
  const auto length = toDouble(s.substr(colon + 1));
  if (!start || !length || *start < 0 || !(*length > 0)) return std::nullopt;
  return Interval{*start, *length};
}

std::optional<Origin> toOrigin(std::string_view s) {
  const auto c1 = s.find(',');
  // A missing first comma carries npos over to c2, so the single test below covers both commas. A
  // third comma would land in the height text and fail there.
  const auto c2 = c1 == std::string_view::npos ? c1 : s.find(',', c1 + 1);
  if (c2 == std::string_view::npos) return std::nullopt;
  const auto lat = toDouble(s.substr(0, c1));
  const auto lon = toDouble(s.substr(c1 + 1, c2 - c1 - 1));
  const auto h = toDouble(s.substr(c2 + 1));
  // The latitude limit keeps the start well away from the poles, where the cosine that
  // Trajectory::positionRates divides by goes to zero.
  if (!lat || !lon || !h || std::fabs(*lat) > 80 || std::fabs(*lon) > 180 || *h < -400 || *h > 8000) {
    return std::nullopt;
  }
  return Origin{*lat, *lon, *h};
}

// Passes an empty optional through, so a parser's result can be handed in unchecked; both bounds
// are inclusive.
std::optional<double> inRange(std::optional<double> v, double lo, double hi) {
  if (!v || *v < lo || *v > hi) return std::nullopt;
  return v;
}

}  // namespace

// The defaults and limits in this text are typed by hand, not taken from Options or the setters
// below. A change to a default or a range there has to be repeated here.
const char* helpText() {
  return R"(Usage: vantrix-synth [options] -o FILE

Writes a synthetic recording of the bus traffic of a GPS/INS navigation unit during a simulated
flight: alignment on the stand, taxi, take-off, climb, turns, cruise, descent, landing and taxi in.
Each message is one record: a 12-word record header (sync words, PC time stamp), a 4-word message
header and the big-endian payload. The unit sends navigation messages on subaddresses 17 and 29
and a time mark with its 16-bit time tag and the GPS time of day on subaddress 8 once a second;
other traffic uses subaddresses 1, 3, 6, 11, 16, 19, 24 and 30. The same options and seed always
give the same bytes.

Output:
  -o, --output FILE          write the recording to FILE; '-' writes to standard output
  --duration SECONDS         length of the recording (default 600); the flight is planned to
                             last at least 170 s, shorter recordings end inside it
  --size BYTES               stop before the recording would grow beyond BYTES (suffixes k, M, G
                             or KiB, MiB, GiB); without --duration the flight is planned to last
                             until that size is reached
  --seed N                   seed of the pseudo-random choices (default 1): wind, turns, unit
                             clock phase, PC time stamp jitter, fault contents

Time:
  --start-date YYYY-MM-DD    GPS date at the start of the recording (default 2024-05-14)
  --start-time HH:MM:SS[.s]  GPS time of day at the start (default 09:30:00)
  --midnight-at SECONDS      start so that GPS midnight falls SECONDS into the recording
                             (replaces --start-time; 0 < SECONDS <= 86400); with a
                             --start-date at a month end the PC date also changes month
  --pc-offset SECONDS        PC clock minus GPS time (default -17.5: a PC on UTC, half a
                             second fast)
  --pc-jitter-ms MS          each PC time stamp lags by up to MS milliseconds (default 3)

Flight:
  --origin LAT,LON,HEIGHT    position of the stand in degrees, degrees and metres
                             (default 48.3538,11.7861,453; |LAT| <= 80)
  --runway-heading DEG       heading of the take-off run (default 263)

Bus traffic:
  --nav17-rate HZ            navigation messages on subaddress 17 (default 50; 0 = none)
  --nav29-rate HZ            navigation messages on subaddress 29 (default 25; 0 = none)
  --no-other-traffic         only time marks and navigation messages

Faults:
  --gps-outage START:LENGTH  no time marks from START for LENGTH seconds; the unit goes on
                             inertially (mode word 4, figures of merit grow); repeatable
  --nav-dropout START:LENGTH
                             no navigation messages from START for LENGTH seconds; repeatable
  --garbage N                1 to 40 garbage words (never the sync value) before every N-th record
  --stray-sync N             every N-th record carries the sync value in a payload word (an unused
                             word of navigation and time-mark messages); with the same N as
                             --garbage it is the record right after the garbage
  --zero-count N             every N-th record has word count 0 and no payload
  --over32-count N           every N-th record has a word count of 33 to 127, its payload padded
  --big-count N              every N-th record has a word count of 128 to 255 and carries that
                             many payload words
                             (records are counted from 1; when several of the last three hit the
                             same record, --big-count wins over --over32-count over --zero-count)
  --truncate-last            cut the last record inside its payload
  --odd-length               add one byte after the last record

  -h, --help                 show this text
  --version                  show the version

What the navigation messages carry (32 words): mode word 0, 1, 2 while aligning, 3 in
navigation, 4 without GPS; status 0x4000 standby, 0x2000 coarse alignment, 0x0800 fine
alignment, 0x0801 navigation ready, 0x0080 navigation (reached before the taxi starts);
figure-of-merit digits from 9 9 9 in standby to 1 1 1 in navigation; velocities and
accelerations north, east, up (the vertical acceleration with gravity, about +9.81 at rest);
word 9 the track angle. The time tags count the unit's 64 us clock, 65536 steps per wrap.

Example, a 3-minute flight:  vantrix-synth --duration 180 --seed 1 -o flight.bus
)";
}

ParseResult parseArguments(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  // Returns a copy of the result, so a caller can write `return fail(...)` in one statement.
  const auto fail = [&](std::string message) {
    result.kind = ParseResult::Kind::Error;
    result.message = std::move(message);
    return result;
  };

  using Setter = std::function<bool(std::string_view)>;
  // Builds a setter for the "N-th record" options. The setter captures a reference to the option's
  // own field, so it is usable only while `result` lives, that is, within this call. The upper
  // limit fits in 32 bits, which keeps the cast lossless; 0 is accepted and means never.
  const auto every = [](std::uint32_t& field) {
    return Setter([&field](std::string_view v) {
      const auto n = toUnsigned(v);
      if (!n || *n > 1000000000) return false;
      field = static_cast<std::uint32_t>(*n);
      return true;
    });
  };
  // As above for a floating-point field with inclusive limits; a rejected value leaves the field
  // unchanged.
  const auto number = [](double& field, double lo, double hi) {
    return Setter([&field, lo, hi](std::string_view v) {
      const auto d = inRange(toDouble(v), lo, hi);
      if (d) field = *d;
      return d.has_value();
    });
  };
  const std::map<std::string, Setter, std::less<>> withValue = {
      {"--output",
       [&](std::string_view v) {
         o.output = v;
         return !v.empty();
       }},
      {"--duration",
       [&](std::string_view v) {
         // The optional stays empty unless the option is given, which keeps "not specified"
         // distinct from an explicit 600. The lower bound rules out a zero length.
         o.duration = inRange(toDouble(v), 1e-3, Options::kLongestDuration);
         return o.duration.has_value();
       }},
      {"--size",
       [&](std::string_view v) {
         const auto n = toSize(v);
         if (n) o.sizeLimit = *n;
         // An explicit 0 is refused because sizeLimit uses 0 for "no limit".
         return n && *n > 0;
       }},
      {"--seed",
       [&](std::string_view v) {
         const auto n = toUnsigned(v);
         if (n) o.seed = *n;
         return n.has_value();
       }},
      {"--start-date",
       [&](std::string_view v) {
         const auto d = toDate(v);
         if (d) o.startDate = *d;
         return d.has_value();
       }},
      {"--start-time",
       [&](std::string_view v) {
         const auto t = toTimeOfDay(v);
         if (t) o.startTimeOfDay = *t;
         return t.has_value();
       }},
      {"--midnight-at",
       [&](std::string_view v) {
         const auto t = toDouble(v);
         // Zero is excluded but a full day is allowed. The value is stored beside startTimeOfDay
         // instead of overwriting it, so the order of the two options does not matter here.
         if (!t || !(*t > 0) || *t > 86400) return false;
         o.midnightAt = *t;
         return true;
       }},
      {"--pc-offset", number(o.pcOffset, -30 * 86400.0, 30 * 86400.0)},
      {"--pc-jitter-ms", number(o.pcJitterMs, 0.0, 1000.0)},
      {"--origin",
       [&](std::string_view v) {
         const auto origin = toOrigin(v);
         if (origin) o.origin = *origin;
         return origin.has_value();
       }},
      {"--runway-heading", number(o.runwayHeadingDeg, -360.0, 360.0)},
      {"--nav17-rate", number(o.nav17Rate, 0.0, 1000.0)},
      {"--nav29-rate", number(o.nav29Rate, 0.0, 1000.0)},
      {"--gps-outage",
       [&](std::string_view v) {
         // Each use appends another interval, whereas repeating a single-valued option replaces
         // the earlier value.
         const auto i = toInterval(v);
         if (i) o.gpsOutages.push_back(*i);
         return i.has_value();
       }},
      {"--nav-dropout",
       [&](std::string_view v) {
         const auto i = toInterval(v);
         if (i) o.navDropouts.push_back(*i);
         return i.has_value();
       }},
      {"--garbage", every(o.garbageEvery)},
      {"--stray-sync", every(o.straySyncEvery)},
      {"--zero-count", every(o.zeroCountEvery)},
      {"--over32-count", every(o.over32CountEvery)},
      {"--big-count", every(o.bigCountEvery)},
  };
  const std::map<std::string, bool*, std::less<>> flags = {
      {"--truncate-last", &o.truncateLast},
      {"--odd-length", &o.oddLength},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Returns at once, so nothing after it is examined and no output file is needed. An error
    // earlier in the list still wins: "--bogus --help" is an error, "--help --bogus" shows the
    // help.
    if (name == "-h" || name == "--help") {
      result.kind = ParseResult::Kind::Help;
      return result;
    }
    if (name == "--version") {
      result.kind = ParseResult::Kind::Version;
      return result;
    }
    // Handled apart from the flags table because it clears its field, while a table entry can only
    // set one to true.
    if (name == "--no-other-traffic") {
      o.otherTraffic = false;
      continue;
    }
    if (name == "-o") name = "--output";
    // Splits "--seed=7" into "--seed" and "7" at the first '=', so the value may itself contain
    // '='. The value has to be copied before resize cuts it off. "--output=" yields a present but
    // empty value, so the next argument is not consumed and the setter rejects the empty text.
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (const auto flag = flags.find(name); flag != flags.end()) {
      if (value) return fail(name + " takes no value");
      *flag->second = true;
      continue;
    }
    const auto setter = withValue.find(name);
    if (setter == withValue.end()) return fail("unknown option " + args[i]);
    if (!value) {
      if (i + 1 >= args.size()) return fail(name + " needs a value");
      // Takes the next argument whatever it looks like, and the increment keeps the loop from
      // reading it as an option. This is what lets "-o -" and "--pc-offset -17.5" work.
      value = args[++i];
    }
    if (!setter->second(*value)) return fail("bad value for " + name + ": " + *value);
  }
  // Can only be checked after the loop, since -o may stand anywhere; an empty argument list also
  // ends here.
  if (o.output.empty()) return fail("no output given (-o FILE, or -o - for standard output)");
  return result;
}

}  // namespace vantrix::synth
