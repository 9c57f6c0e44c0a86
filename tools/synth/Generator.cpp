/*
 * Produces a synthetic bus recording, one record after another in order of bus time. The
 * constructor fixes the flight length, the trajectory and one stream per periodic message. run()
 * copies the streams into a session, repeatedly takes the one due next, advances it, fills its
 * payload for the validity time, applies the requested faults and appends the record to a buffer.
 * Full chunks go to the sink, but the newest record stays behind so that the end can still be cut.
 * Changing state lives in the session, which lets run() be const.
 */
#include "synth/Generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "synth/Encoding.h"

namespace vantrix::synth {
namespace {

constexpr int kUnitTerminal = 6;  // bus terminal address of the navigation unit
constexpr std::size_t kChunkBytes = std::size_t{4} << 20;
constexpr std::size_t kMaxGarbageWords = 40;
// 255 is the largest count that fits the header's count byte, so a record with its garbage takes
// at most (16 + 255 + 40) * 2 = 622 bytes.
constexpr std::size_t kMaxRecordBytes = (kHeaderWords + 255 + kMaxGarbageWords) * 2;
constexpr double kTimeMarkLatency = 0.0063;
constexpr std::int64_t kMillisecondsPerDay = 86400000;

struct OtherTraffic {
  int subaddress;
  bool transmit;
  int wordCount;
  double rate;
  double phase;
};
// Mode commands, built-in test, air data, configuration, GPS receiver data, steering, data
// monitor and a wrap-around test: what else goes over the bus of such a unit.
constexpr std::array<OtherTraffic, 8> kOtherTraffic{{
    {1, false, 6, 2.0, 0.0131},
    {3, true, 9, 5.0, 0.0077},
    {6, false, 14, 10.0, 0.0043},
    {11, false, 21, 1.0, 0.5123},
    {16, true, 32, 10.0, 0.0089},
    {19, false, 3, 20.0, 0.0027},
    {24, true, 12, 2.0, 0.2561},
    {30, true, 32, 0.5, 0.7391},
}};

double recordBytesPerSecond(const Options& o) {
  // One time mark per second, 48 words or 96 bytes. Losses and injected faults are not part of
  // this estimate.
  double bps = (kHeaderWords + kTimeMarkWords) * 2.0;
  bps += (o.nav17Rate + o.nav29Rate) * (kHeaderWords + kNavWords) * 2.0;
  if (o.otherTraffic) {
    for (const auto& t : kOtherTraffic)
      bps += t.rate * (static_cast<double>(kHeaderWords) + t.wordCount) * 2.0;
  }
  return bps;
}

double plannedDuration(const Options& o) {
  if (o.duration) return *o.duration;
  if (o.sizeLimit == 0) return Options::kDefaultDuration;
  // The surplus of 5 percent and ten seconds lets the flight outlast the size limit, so that run()
  // normally stops at the limit and not at the end of the flight.
  const double seconds = static_cast<double>(o.sizeLimit) / recordBytesPerSecond(o) * 1.05 + 10.0;
  return std::min(seconds, Options::kLongestDuration);
}

double gpsSecondsAtStart(const Options& o) {
  // With midnight wanted 10 s into the recording, the start is 86390 s, and the day changes when
  // the count reaches 86400.
  return o.midnightAt ? 86400.0 - *o.midnightAt : o.startTimeOfDay;
}

FlightParams flightParams(const Options& o, double duration) {
  FlightParams p;
  p.duration = duration;
  p.origin = o.origin;
  p.runwayHeadingDeg = o.runwayHeadingDeg;
  p.seed = o.seed;
  return p;
}

// Zero switches a fault off. Record numbers start at 1, so a setting of 5 first hits the fifth
// record.
bool hits(std::uint32_t every, std::uint64_t record) { return every != 0 && record % every == 0; }

// A pseudo-random payload or garbage word that never repeats the two sync bytes.
std::uint16_t fillWord(Random& rng) {
  const auto w = static_cast<std::uint16_t>(rng.next() >> 48);
  // Both byte orders are excluded, because garbage is stored little-endian and payload big-endian.
  // Flipping the lowest bit gives 0x5AA4 or 0xA55B, neither of them a sync value.
  return w == kSyncAsPayload || w == kSyncWord ? static_cast<std::uint16_t>(w ^ 1) : w;
}

}  // namespace

// Members are initialised in the order the class declares them, so duration_ has to be declared
// before trajectory_, which uses it. The random phase is scaled to the time the 16-bit tag takes
// to wrap, about 4.19 s.
Generator::Generator(const Options& options)
    : options_(options),
      duration_(plannedDuration(options)),
      startGps_(gpsSecondsAtStart(options)),
      unitPhase_(Random::stream(options.seed, 2).uniform() * 65536.0 * scale::kTimeTag),
      trajectory_(flightParams(options, duration_)) {
  // Both navigation messages carry solutions of the same computation cycle: at 50 and 25 Hz
  // every other subaddress-17 message has the data of a subaddress-29 message.
  addStream(Kind::Navigation, 17, true, kNavWords, options.nav17Rate, 0.004, 0.0011);
  // The equal phase gives both messages the same validity times, and the longer latency puts this
  // one after its subaddress-17 partner on the bus.
  addStream(Kind::Navigation, 29, true, kNavWords, options.nav29Rate, 0.004, 0.0023);
  // Time marks at the GPS second boundaries.
  addStream(Kind::TimeMark, 8, true, kTimeMarkWords, 1.0, std::ceil(startGps_) - startGps_, kTimeMarkLatency);
  if (options.otherTraffic) {
    for (const auto& t : kOtherTraffic) {
      addStream(Kind::Other, t.subaddress, t.transmit, t.wordCount, t.rate, t.phase, 0.0);
    }
  }
}

void Generator::addStream(Kind kind, int subaddress, bool transmit, int wordCount, double rate, double phase,
                          double latency) {
  // advance() divides by the rate, so a stream without a positive one is left out.
  if (!(rate > 0)) return;
  Stream s{kind,     static_cast<std::uint8_t>(subaddress),
           transmit, static_cast<std::uint8_t>(wordCount),
           rate,     phase,
           latency};
  s.validity = phase;
  s.busTime = phase + latency;
  streams_.push_back(s);
}

void Generator::advance(Stream& s) {
  ++s.index;
  ++s.sequence;
  // Times from the message number, not summed up, so that streams at related rates meet exactly.
  s.validity = s.phase + static_cast<double>(s.index) / s.rate;
  s.busTime = s.validity + s.latency;
}

std::int64_t Generator::tagCounter(double t) const {
  return static_cast<std::int64_t>(std::floor((t + unitPhase_) / scale::kTimeTag));
}

const NavTruth& Generator::truthAt(Session& session, double t) const {
  // Exact comparison is enough, because validity times come from message numbers and shared cycles
  // give identical values. The returned reference is overwritten by the next call with another
  // time.
  if (t != session.cachedTime) {
    session.cachedTruth = trajectory_.at(t);
    session.cachedTime = t;
  }
  return session.cachedTruth;
}

// Gives the seconds since the outage began, or -1 outside any outage. Where outages overlap, the
// one that started first counts.
double Generator::gpsLostFor(double t) const {
  double lost = -1.0;
  for (const auto& outage : options_.gpsOutages) {
    if (outage.contains(t)) lost = std::max(lost, t - outage.start);
  }
  return lost;
}

std::size_t Generator::fillPayload(Session& session, const Stream& s, std::uint16_t* words) const {
  const double validity = s.validity;
  switch (s.kind) {
    case Kind::Navigation: {
      const auto tag = static_cast<std::uint16_t>(tagCounter(validity) & 0xFFFF);
      encodeNavigation(truthAt(session, validity), tag,
                       unitWords(trajectory_.phases(), validity, gpsLostFor(validity)), words);
      return kNavWords;
    }
    case Kind::TimeMark: {
      // Counts messages and not written records, so time marks lost in an outage leave the later
      // ones on the right second. For a start at 36000.25 the first mark carries 36001.
      const auto second = static_cast<std::int64_t>(std::ceil(startGps_)) + s.index;
      // Day number since 6 January 1980, the start of GPS week 0.
      const std::int64_t gpsDay =
          daysFromCivil(options_.startDate) + floorDiv(second, 86400) - daysFromCivil(CivilDate{1980, 1, 6});
      const auto tag = static_cast<std::uint16_t>(tagCounter(validity) & 0xFFFF);
      encodeTimeMark(static_cast<double>(floorMod(second, 86400)), tag,
                     static_cast<std::uint16_t>(floorDiv(gpsDay, 7) & 0xFFFF), words);
      return kTimeMarkWords;
    }
    case Kind::Other: break;
  }
  words[0] = s.sequence;
  for (std::size_t i = 1; i < s.wordCount; ++i) words[i] = fillWord(session.fill);
  return s.wordCount;
}

GenerationSummary Generator::run(ByteSink& sink) const {
  // Each run starts from fresh copies and the same seeds. Separate generators keep one feature
  // from disturbing another: switching garbage on leaves the jitter draws as they were. The cache
  // time of -1e300 matches no real time, so the first lookup computes its value.
  Session session{streams_,
                  Random::stream(options_.seed, 3),
                  Random::stream(options_.seed, 4),
                  Random::stream(options_.seed, 5),
                  Random::stream(options_.seed, 6),
                  -1e300,
                  {}};
  std::vector<Stream>& streams = session.streams;
  GenerationSummary summary;
  std::vector<std::uint8_t> buffer(kChunkBytes + kMaxRecordBytes + 1);
  std::size_t fill = 0;
  std::size_t lastRecord = 0;
  std::size_t lastWordCount = 0;
  bool haveRecord = false;
  std::uint64_t written = 0;
  std::int64_t lastStampMs = std::numeric_limits<std::int64_t>::min();
  std::int64_t dateDay = 0;  // the PC date `date` is this many days after the start date
  CivilDate date = options_.startDate;
  std::array<std::uint16_t, 256> payload{};
  const std::uint64_t limit = options_.sizeLimit;
  const std::uint64_t tail = options_.oddLength ? 1 : 0;

  while (!streams.empty()) {
    // On equal bus times the stream added first wins.
    Stream& s = *std::min_element(streams.begin(), streams.end(),
                                  [](const Stream& a, const Stream& b) { return a.busTime < b.busTime; });
    const double busTime = s.busTime;
    const double validity = s.validity;
    // This is the earliest message of all streams, so once it is too late the others are as well.
    if (!(busTime < duration_)) break;
    // The copy keeps this message's times and number while the stream moves on. Advancing before
    // the checks below matters: a skipped message would otherwise be picked again forever.
    const Stream stream = s;
    advance(s);
    if (stream.kind == Kind::Navigation &&
        std::any_of(options_.navDropouts.begin(), options_.navDropouts.end(),
                    [&](const Interval& i) { return i.contains(validity); })) {
      continue;
    }
    // An outage removes time marks altogether, whereas navigation messages continue and get the
    // length of the outage for their mode and status words.
    if (stream.kind == Kind::TimeMark && gpsLostFor(validity) >= 0) continue;

    const std::size_t natural = fillPayload(session, stream, payload.data());
    const std::uint64_t record = summary.records + 1;

    // Word-count faults: the count as stored, and as many words as it says.
    std::size_t count = natural;
    // At most one count fault applies to a record, the largest count first.
    if (hits(options_.bigCountEvery, record)) {
      count = session.faults.between(128, 255);
    } else if (hits(options_.over32CountEvery, record)) {
      count = session.faults.between(33, 127);
    } else if (hits(options_.zeroCountEvery, record)) {
      count = 0;
    }
    for (std::size_t i = natural; i < count; ++i) payload[i] = fillWord(session.fill);

    if (hits(options_.straySyncEvery, record) && count > 0) {
      std::size_t word = stream.kind == Kind::Navigation ? kNavSpareWord
                         : stream.kind == Kind::TimeMark
                             ? kTimeMarkSpareWord
                             : session.faults.between(1, static_cast<std::uint32_t>(count));
      if (word <= count) payload[word - 1] = kSyncAsPayload;
    }

    std::size_t garbage = 0;
    if (hits(options_.garbageEvery, record)) {
      garbage = session.garbage.between(1, static_cast<std::uint32_t>(kMaxGarbageWords));
    }

    const std::size_t recordBytes = (kHeaderWords + count) * 2;
    // Counts what is written, what is buffered, this record with its garbage and the odd final
    // byte, so the limit is never exceeded and no record is cut to fit it.
    if (limit != 0 && written + fill + garbage * 2 + recordBytes + tail > limit) break;

    // PC time stamp: GPS time plus the PC clock's offset plus the logger's delay; never earlier
    // than the record before.
    const double pcSeconds =
        startGps_ + busTime + options_.pcOffset + session.jitter.uniform() * options_.pcJitterMs * 0.001;
    const auto stampMs = std::max(static_cast<std::int64_t>(std::floor(pcSeconds * 1000.0)), lastStampMs);
    lastStampMs = stampMs;

    for (std::size_t i = 0; i < garbage; ++i) {
      putLittle(buffer.data() + fill, fillWord(session.garbage));
      fill += 2;
    }
    RecordHeaders h;
    const std::int64_t stampDay = floorDiv(stampMs, kMillisecondsPerDay);
    // The calendar conversion runs only when the day changes. A negative PC offset can make the
    // day -1.
    if (stampDay != dateDay) {
      dateDay = stampDay;
      date = civilFromDays(daysFromCivil(options_.startDate) + stampDay);
    }
    h.stamp = pcStampAt(date, stampMs - stampDay * kMillisecondsPerDay);
    h.sequence = static_cast<std::uint32_t>(record);
    // Terminal address from bit 11, transmit flag in bit 10, subaddress from bit 5, count in the
    // low five bits, where 32 becomes 0. Navigation on subaddress 17 gives 0x3620.
    h.commandWord = static_cast<std::uint16_t>((kUnitTerminal << 11) | (stream.transmit ? 1 << 10 : 0) |
                                               (stream.subaddress << 5) | static_cast<int>(count & 31));
    h.transmit = stream.transmit;
    h.subaddress = stream.subaddress;
    h.wordCount = static_cast<std::uint8_t>(count);
    h.terminalStatus = kUnitTerminal << 11;
    h.lengthWords = static_cast<std::uint16_t>(kHeaderWords + count);
    // Set after the garbage, so that cutting the last record leaves the garbage before it in
    // place.
    lastRecord = fill;
    lastWordCount = count;
    haveRecord = true;
    writeHeaders(h, buffer.data() + fill);
    fill += kHeaderWords * 2;
    for (std::size_t i = 0; i < count; ++i) {
      putBig(buffer.data() + fill, payload[i]);
      fill += 2;
    }
    ++summary.records;
    summary.seconds = busTime;

    // Keep the last record in the buffer: the end of the recording may still cut it.
    if (fill >= kChunkBytes) {
      // Writes everything before the newest record, then moves that record to the front, where
      // lastRecord must point again.
      if (!sink.write(buffer.data(), lastRecord)) throw std::runtime_error("write failed");
      written += lastRecord;
      std::memmove(buffer.data(), buffer.data() + lastRecord, fill - lastRecord);
      fill -= lastRecord;
      lastRecord = 0;
    }
  }

  if (options_.truncateLast && haveRecord) {
    // Headers and half the payload; a record with less than two payload words loses the end of
    // its message header instead.
    const std::size_t keptWords = lastWordCount >= 2 ? kHeaderWords + lastWordCount / 2 : kHeaderWords - 2;
    fill = lastRecord + keptWords * 2;
  }
  // The rest consists of two-byte words, so one more byte makes the length odd. The buffer has a
  // spare byte for it.
  if (options_.oddLength) buffer[fill++] = 0x3C;
  if (fill > 0 && !sink.write(buffer.data(), fill)) throw std::runtime_error("write failed");
  written += fill;
  summary.bytes = written;
  return summary;
}

std::vector<std::uint8_t> Generator::runToMemory() const {
  MemorySink sink;
  run(sink);
  // A member of a local object is not moved implicitly; without std::move the whole recording
  // would be copied.
  return std::move(sink.bytes);
}

}  // namespace vantrix::synth
