#include "decode/Navigation.h"

#include "busformat/Scales.h"
#include "decode/PayloadRead.h"
#include "state/RunState.h"

namespace vantrix {

void decodeNavSample(RunState& run) {
  NavSample& s = run.nav;
  // Payload words are numbered from 1, as drawn in busformat/RecordLayout.h.
  auto word = [&](int n) { return run.navPayload[static_cast<std::size_t>(n - 1)]; };

  s.sineOfLatitude = long32(word(21), word(22)) * scale::kSineOfLatitudeStep;
  s.lon = long32(word(23), word(24)) * scale::kLongitudeStep;
  s.h = iswap(word(25)) * scale::kHeightStep;
  s.roll = iswap(word(10)) * scale::kAngleStep;
  s.pitch = iswap(word(11)) * scale::kAngleStep;
  s.hdg = iswap(word(12)) * scale::kAngleStep;
  s.prevTag = s.tag;
  s.tag = iswap256(word(2)) * scale::kTimeTagStep;
  s.vel3 = long32(word(7), word(8)) * scale::kVelocityStep;
  s.status = iswap(word(29));
  s.mode = iswap(word(1));
  s.fom = iswap(word(26));
  if (run.params.velocityOutput) {
    s.ang9 = iswap(word(9)) * scale::kAngleStep;
    s.vel1 = long32(word(3), word(4)) * scale::kVelocityStep;
    s.vel2 = long32(word(5), word(6)) * scale::kVelocityStep;
    s.acc1 = iswap(word(14)) * scale::kAccelerationStep;
    s.acc2 = iswap(word(15)) * scale::kAccelerationStep;
    s.acc3 = iswap(word(16)) * scale::kAccelerationStep;
  }
}

bool decodeNavigation(BusLogReader& reader, RunState& run, int payloadWords) {
  // Counted before the payload is read: a message cut short by the end is still counted.
  ++run.stats.navMessageCount;
  if (!readPayload(reader, run.navPayload, payloadWords)) return false;
  decodeNavSample(run);
  return true;
}

}  // namespace vantrix
