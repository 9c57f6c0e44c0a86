#include "decode/Navigation.h"

#include <cstring>

#include "buslog/ChunkWalk.h"
#include "decode/PayloadRead.h"
#include "decode/fields/NavigationFields.h"
#include "state/RunState.h"

namespace vantrix {

namespace {

// The fields every sample uses, from `words`: the sample's own kept words, or the same words
// where they lie in the read block (the kept copy was just stored, and reading the words back
// from it at once waits on those stores).
[[gnu::always_inline]] inline void decodeEagerFields(NavSample& s, const StoredWord* words,
                                                     bool velocityOutput) {
  // Only the fields that every sample uses; the sample stage decodes the others from the kept
  // words when it writes a line.
  s.h = navfield::height(words);
  s.prevTag = s.tag;
  s.tag = navfield::timeTag(words);
  s.vel3 = navfield::vel3(words);
  s.status = navfield::status(words);
  if (velocityOutput) {
    s.vel1 = navfield::vel1(words);
    s.vel2 = navfield::vel2(words);
    s.acc1 = navfield::acc1(words);
    s.acc2 = navfield::acc2(words);
    s.acc3 = navfield::acc3(words);
  }
}

}  // namespace

void decodeNavSample(RunState& run) {
  decodeEagerFields(run.nav, run.nav.words.data(), run.params.velocityOutput);
}

namespace {

// A message that is short, long, or crosses into the next block.
[[gnu::noinline]] bool decodeNavigationByWords(BusLogReader& reader, RunState& run, int payloadWords) {
  PayloadBuffer& kept = run.nav.words;
  {
    // Into a copy: a message cut short by the end of the recording leaves the kept words, and so
    // every field of the sample, as the message before left them.
    PayloadBuffer merged = kept;
    if (!readPayload(reader, merged, payloadWords)) return false;
    kept = merged;
  }
  decodeNavSample(run);
  return true;
}

}  // namespace

bool decodeNavigation(BusLogReader& reader, RunState& run, int payloadWords) {
  // Counted before the payload is read: a message cut short by the end is still counted.
  ++run.stats.navMessageCount;
  const StoredWord* whole =
      payloadWords == kPayloadBufferWords ? reader.nextWordsInBlock(payloadWords) : nullptr;
  if (whole == nullptr) return decodeNavigationByWords(reader, run, payloadWords);
  // The usual message: all its words at hand, in one copy.
  std::memcpy(run.nav.words.data(), whole, sizeof run.nav.words);
  decodeEagerFields(run.nav, whole, run.params.velocityOutput);
  return true;
}

void decodeNavigationWords(RunState& run, const StoredWord* payload, int payloadWords) {
  ++run.stats.navMessageCount;
  if (payloadWords >= kPayloadBufferWords) {
    std::memcpy(run.nav.words.data(), payload, sizeof run.nav.words);
    decodeEagerFields(run.nav, payload, run.params.velocityOutput);
    return;
  }
  // A short message overwrites only the words it carries.
  if (payloadWords > 0)
    std::memcpy(run.nav.words.data(), payload, static_cast<std::size_t>(payloadWords) * sizeof *payload);
  decodeNavSample(run);
}

void decodeChunkSamples(ChunkWalk& walk) {
  walk.samples.resize(walk.events.size());
  for (std::size_t i = 0; i < walk.events.size(); ++i) {
    const ChunkEvent& e = walk.events[i];
    DecodedSample& d = walk.samples[i];
    d.whole = false;
    if (e.rejected) continue;
    const StoredWord* w = walk.at(e.position);
    const StoredWord subaddressAndCount = w[kRecordHeaderWords + messageword::kSubaddressAndCount];
    const auto subaddress = static_cast<std::int8_t>(subaddressAndCount.b1);
    if (subaddress != kNavigationSubaddress17 && subaddress != kNavigationSubaddress29) continue;
    if (int{subaddressAndCount.b2} < kPayloadBufferWords)
      continue;  // as unsigned, as payloadWords() takes it
    const StoredWord* payload = w + kRecordHeaderWords + kMessageHeaderWords;
    // The fields of decodeEagerFields, every one of them (the main thread takes the velocities and
    // accelerations only when the run writes them).
    d.h = navfield::height(payload);
    d.tag = navfield::timeTag(payload);
    d.vel3 = navfield::vel3(payload);
    d.status = navfield::status(payload);
    d.vel1 = navfield::vel1(payload);
    d.vel2 = navfield::vel2(payload);
    d.acc1 = navfield::acc1(payload);
    d.acc2 = navfield::acc2(payload);
    d.acc3 = navfield::acc3(payload);
    d.day = static_cast<std::int8_t>(w[recordword::kDayHour].b1);
    d.subaddress = subaddress;
    d.whole = true;
  }
}

}  // namespace vantrix
