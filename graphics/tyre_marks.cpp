#include "graphics/tyre_marks.h"

#include <algorithm>

#include "core/rounding.h"
#include "core/safe_round.h"

namespace qov {

SmokePool Smoke;
SkidRing SkidMarks;

void ClearSmoke() { Smoke.count = 0; }

void AddSmoke(const FixedVector& position, const FixedVector& velocity, int32_t startRadius, int32_t endRadius,
              const uint8_t colour[4], int32_t life) {
  if (Smoke.count >= SMOKE_PARTICLES) return;
  SmokeParticle& p = Smoke.particles[Smoke.count++];
  p.position = position;
  p.velocity = velocity;
  p.startRadius = startRadius;
  p.endRadius = endRadius;
  for (int i = 0; i < 4; ++i) p.colour[i] = colour[i];
  p.age = 0;
  p.life = life;
}

void UpdateSmoke(const FixedVector& wind) {
  for (int i = 0; i < Smoke.count;) {
    SmokeParticle& p = Smoke.particles[i];
    p.age += 10;
    // (1 - age / life) squared, in 16.16.
    int64_t g = p.life > 0 ? 65536 - (int64_t{p.age} << 16) / p.life : 0;
    g = (g * g) >> 16;
    if (g < 1025) {
      if (i != Smoke.count - 1) p = Smoke.particles[Smoke.count - 1];
      --Smoke.count;
      continue;
    }
    int32_t* pos[3] = {&p.position.x, &p.position.y, &p.position.z};
    const int32_t start[3] = {p.velocity.x, p.velocity.y, p.velocity.z};
    const int32_t w[3] = {wind.x, wind.y, wind.z};
    for (int k = 0; k < 3; ++k) {
      int64_t v = w[k] + (((int64_t{start[k]} - w[k]) * g) >> 16);
      *pos[k] = Low32(*pos[k] + ((v * 655) >> 16));
    }
    ++i;
  }
}

void ClearSkidMarks() {
  SkidMarks.write = 0;
  SkidMarks.wrapped = 0;
}

int AddSkidMark(const FixedVector& a, const FixedVector& b, float intensity, int previous, int node) {
  SkidRing& ring = SkidMarks;
  if (previous >= SKID_RUNGS) previous = -1;
  int counter = 0;
  int index = ring.write;
  bool fresh = true;
  if (previous >= 0) {
    counter = ring.rungs[previous].counter + 1;
    if (counter >= 3) {
      // The newest rung moves with the wheel until the mark leaves a
      // fixed one.
      fresh = false;
      index = previous;
      if (counter == 9) counter = 1;
    }
  }
  SkidRung& r = ring.rungs[index];
  if (fresh) {
    // The oldest rung of a full ring goes: the mark after it starts there.
    if (ring.wrapped && r.next >= 0) {
      ring.rungs[r.next].previous = -1;
      ring.rungs[r.next].intensity = 0;
    }
    r.previous = fresh && previous >= 0 ? previous : -1;
  }
  r.a = a;
  r.b = b;
  r.node = static_cast<int16_t>(node);
  if (r.previous >= 0) {
    if (fresh) ring.rungs[r.previous].next = index;
    r.intensity = static_cast<uint8_t>(std::clamp(Rounded(intensity * 255.0f), 0, 255));
  } else {
    r.intensity = 0;
  }
  r.counter = static_cast<uint8_t>(counter);
  if (fresh) {
    r.next = -1;
    if (++ring.write >= SKID_RUNGS) {
      ring.write = 0;
      ring.wrapped = 1;
    }
  }
  return index;
}

}  // namespace qov
