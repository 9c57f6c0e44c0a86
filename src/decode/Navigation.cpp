#include "decode/Navigation.h"

#include <cstring>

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

}  // namespace vantrix
