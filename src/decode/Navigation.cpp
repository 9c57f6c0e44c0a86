#include "decode/Navigation.h"

#include <cstring>

#include "busformat/Scales.h"
#include "decode/PayloadRead.h"
#include "state/RunState.h"

namespace vantrix {

namespace {

// The fields every sample uses, from `words`: the sample's own kept words, or the same words
// where they lie in the read block (the kept copy was just stored, and reading the words back
// from it at once waits on those stores).
[[gnu::always_inline]] inline void decodeEagerFields(NavSample& s, const StoredWord* words,
                                                     bool velocityOutput) {
  // Payload words are numbered from 1, as drawn in busformat/RecordLayout.h. Only the fields that
  // every sample uses; NavSample's accessors decode the others from the kept words.
  auto word = [words](int n) { return words[n - 1]; };

  s.h = iswap(word(25)) * scale::kHeightStep;
  s.prevTag = s.tag;
  s.tag = iswap256(word(2)) * scale::kTimeTagStep;
  s.vel3 = long32(word(7), word(8)) * scale::kVelocityStep;
  s.status = iswap(word(29));
  if (velocityOutput) {
    s.vel1 = long32(word(3), word(4)) * scale::kVelocityStep;
    s.vel2 = long32(word(5), word(6)) * scale::kVelocityStep;
    s.acc1 = iswap(word(14)) * scale::kAccelerationStep;
    s.acc2 = iswap(word(15)) * scale::kAccelerationStep;
    s.acc3 = iswap(word(16)) * scale::kAccelerationStep;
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

}  // namespace vantrix
