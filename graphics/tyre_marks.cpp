/*
 * Keeps smoke particles and skid rungs in two fixed pools and draws both through the world batch.
 * Live smoke is packed at the front of its array. Skid rungs fill a ring that overwrites its
 * oldest entries, and are linked by index into marks; the index AddSkidMark returns has to be
 * passed back as previous to continue a mark. Drawing skid marks also writes to the rungs, which
 * remember the batch and vertex they were last drawn with. Positions stay in 16.16 until they
 * become batch vertices.
 */
#include "graphics/tyre_marks.h"

#include <algorithm>

#include "core/config.h"
#include "core/rounding.h"
#include "core/safe_round.h"
#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "graphics/transforms.h"

namespace qov {

SmokePool Smoke;
SkidRing SkidMarks;

void ClearSmoke() { Smoke.count = 0; }

void AddSmoke(const FixedVector& position, const FixedVector& velocity, int32_t startRadius, int32_t endRadius,
              const uint8_t colour[4], int32_t life) {
  if (Smoke.count >= SMOKE_PARTICLES || life <= 0) return;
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
    // One call stands for 10 ms.
    p.age += 10;
    // (1 - age / life) squared, in 16.16.
    int64_t g = p.life > 0 ? 65536 - (int64_t{p.age} << 16) / p.life : 0;
    g = (g * g) >> 16;
    // 1024 is 1/64 in 16.16, so a particle goes once less than about an eighth of its life is
    // left. With a life of 1000 ms, g is 1107 at age 870 and 943 at age 880, where it is dropped.
    if (g < 1025) {
      // The last particle fills the gap, and i stays put so that the moved one is still updated in
      // this step.
      if (i != Smoke.count - 1) p = Smoke.particles[Smoke.count - 1];
      --Smoke.count;
      continue;
    }
    int32_t* pos[3] = {&p.position.x, &p.position.y, &p.position.z};
    const int32_t start[3] = {p.velocity.x, p.velocity.y, p.velocity.z};
    const int32_t w[3] = {wind.x, wind.y, wind.z};
    for (int k = 0; k < 3; ++k) {
      // Blends from the birth velocity at g = 1 to the wind as g nears 0; p.velocity itself never
      // changes. The 655 / 65536 below is the 10 ms step in seconds.
      int64_t v = w[k] + (((int64_t{start[k]} - w[k]) * g) >> 16);
      *pos[k] = Low32(*pos[k] + ((v * 655) >> 16));
    }
    ++i;
  }
}

void ClearSkidMarks() {
  // The rungs keep their old contents. With wrapped at 0, AddSkidMark does not follow the old
  // links of a rung it reuses, and drawing stops at write.
  SkidMarks.write = 0;
  SkidMarks.wrapped = 0;
}

int AddSkidMark(const FixedVector& a, const FixedVector& b, float intensity, int previous, int node,
                const void* owner) {
  SkidRing& ring = SkidMarks;
  // The ring may have handed the rung to another wheel since the last call, so the owner is
  // checked before linking to it.
  if (previous >= SKID_RUNGS || (previous >= 0 && ring.rungs[previous].owner != owner)) previous = -1;
  int counter = 0;
  int index = ring.write;
  bool fresh = true;
  if (previous >= 0) {
    counter = ring.rungs[previous].counter + 1;
    // A mark's first three calls lay rungs with counters 0, 1 and 2. Calls four to ten move the
    // third rung while the counter runs from 3 to 9, and the 9 is stored as 1. Call eleven then
    // counts 2 and lays the next rung.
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
    // A rung that goes to a new mark leaves the mark it ended.
    if (ring.wrapped && r.previous >= 0 && ring.rungs[r.previous].next == index) ring.rungs[r.previous].next = -1;
    r.previous = previous >= 0 ? previous : -1;
    r.owner = owner;
  }
  r.a = a;
  r.b = b;
  r.node = static_cast<int16_t>(node);
  if (r.previous >= 0) {
    if (fresh) ring.rungs[r.previous].next = index;
    // Only a rung joined to an earlier one gets strength. The first rung of a mark stays at 0, so
    // the strip fades in from it.
    r.intensity = static_cast<uint8_t>(std::clamp(Rounded(intensity * 255.0f), 0, 255));
  } else {
    r.intensity = 0;
  }
  r.counter = static_cast<uint8_t>(counter);
  if (fresh) {
    r.next = -1;
    // Only a fresh rung uses up a place; moving the newest one leaves the write position alone.
    if (++ring.write >= SKID_RUNGS) {
      ring.write = 0;
      ring.wrapped = 1;
    }
  }
  return index;
}

void EndSkidMark(int rung, const void* owner) {
  if (rung < 0 || rung >= SKID_RUNGS || SkidMarks.rungs[rung].owner != owner) return;
  // The strip then runs from the strength of the rung before down to nothing here.
  SkidMarks.rungs[rung].intensity = 0;
}

namespace {

// The particles and marks draw in the standard dust and race-line
// pictures; the registry loads each once.
Material* DustMaterial() { return GetMaterial("DUSTALPHA", 0, 0, 1, 0); }
Material* SkidMaterial() { return GetMaterial("RACELINEALPHA", 0, 0, 1, 0); }

constexpr float FIXED = 65536.0f;
// Rungs drawn between two draws of the batch.
constexpr int SKID_QUADS_PER_BATCH = 1024;
// A full ring fades its oldest rungs in over this many.
constexpr int SKID_FADE_RUNGS = 512;

bool RungInRange(int node, int firstNode, int endNode) {
  if (firstNode == 0 && endNode == 0) return true;
  // The end node is left out. A range from 900 to 20 wraps, taking nodes 950 and 10 but not 500.
  if (firstNode < endNode) return node >= firstNode && node < endNode;
  return node >= firstNode || node < endNode;
}

}  // namespace

void DrawSmoke() {
  const FixedCamera* camera = CurrentCamera;
  if (!camera || Smoke.count == 0) return;
  // Full detail lays the thinnest smoke: more puffs, each fainter.
  const int k = 255 - Rounded(SmokeLod * 96.0f);
  // The corners are worked out in camera space below, so the view must be the identity until the
  // batch is flushed.
  GfxSetViewMatrix(nullptr);
  SetWorldBatchMaterial(DustMaterial());
  for (int i = 0; i < Smoke.count; ++i) {
    const SmokeParticle& p = Smoke.particles[i];
    if (p.life <= 0) continue;
    const int64_t t = std::min<int64_t>((int64_t{p.age} << 16) / p.life, 65536);
    const int64_t r = p.startRadius + ((int64_t{p.endRadius} - p.startRadius) * t >> 16);
    FixedVector c;
    FixedMatrix::Rotate(CameraMatrix, p.position - camera->position, c);
    // Skips puffs behind the camera or within one metre of it.
    if (c.z <= 65536) continue;
    // Fades in over the metre beyond the first.
    const int64_t a = (k * std::min<int64_t>(65536, int64_t{c.z} - 65536)) >> 16;
    // With SmokeLod 1, k is 159. A puff beyond two metres at half its life has 79 left, and a
    // colour alpha of 255 makes that 78.
    const int64_t alpha = std::clamp<int64_t>((((a * (65536 - t)) >> 16) * p.colour[3]) >> 8, 0, 255);
    const uint32_t colour = static_cast<uint32_t>(alpha) << 24 | uint32_t{p.colour[0]} << 16 |
                            uint32_t{p.colour[1]} << 8 | p.colour[2];
    const float x = c.x / FIXED, y = c.y / FIXED, z = c.z / FIXED, rm = static_cast<float>(r) / FIXED;
    const int v0 = BatchWorldVertex(x - rm, y - rm, z, 0, 0, colour);
    const int v1 = BatchWorldVertex(x + rm, y - rm, z, 1, 0, colour);
    const int v2 = BatchWorldVertex(x - rm, y + rm, z, 0, 1, colour);
    const int v3 = BatchWorldVertex(x + rm, y + rm, z, 1, 1, colour);
    BatchTriangle(v0, v2, v1);
    BatchTriangle(v1, v2, v3);
  }
  GfxSetBlendMode(1, 0, 1, 1);
  // Flushed before the blend mode and the camera view are put back, so that the puffs draw with
  // the smoke settings.
  FlushWorldBatch();
  GfxSetBlendMode(0, 1, 1, 0);
  GfxSetViewMatrix(&CameraViewMatrix);
}

void DrawSkidMarks(int firstNode, int endNode) {
  SkidRing& ring = SkidMarks;
  const int count = ring.wrapped ? SKID_RUNGS : ring.write;
  if (count <= 0) return;
  Material* material = SkidMaterial();
  SetWorldBatchMaterial(material);
  GfxSetBlendMode(1, 0, 1, 0);
  const int start = ring.wrapped ? ring.write : 0;
  // Fading begins before the ring is full, so the oldest rungs do not vanish suddenly when reuse
  // starts. At 8000 rungs, 320 fade and the first factor is 0.375; in a full ring 512 fade,
  // starting from 0.
  const int fading = std::max(0, count - (SKID_RUNGS - SKID_FADE_RUNGS));
  float fade = 1.0f - static_cast<float>(fading) / SKID_FADE_RUNGS;
  int batch = 0, quads = 0;
  auto addRung = [&](SkidRung& r, int alpha) {
    const uint32_t colour = static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24;
    // Point b is added straight after point a, since the triangles below use vertex + 1 for it.
    const int a = BatchWorldVertex(r.a.x / FIXED, r.a.y / FIXED, r.a.z / FIXED, 0, 0.5f, colour);
    BatchWorldVertex(r.b.x / FIXED, r.b.y / FIXED, r.b.z / FIXED, 1, 0.5f, colour);
    r.batch = static_cast<uint8_t>(batch);
    r.vertex = static_cast<uint16_t>(a);
  };
  for (int n = 0; n < count; ++n) {
    SkidRung& r = ring.rungs[(start + n) % SKID_RUNGS];
    int alpha = r.intensity;
    if (n < fading) {
      alpha = Rounded(static_cast<float>(r.intensity) * fade);
      // Advanced before the node test, so that rungs outside the range still count towards the
      // ramp.
      fade += 1.0f / SKID_FADE_RUNGS;
    }
    if (!RungInRange(r.node, firstNode, endNode)) {
      r.batch = 255;
      continue;
    }
    addRung(r, alpha);
    if (r.previous < 0) continue;
    SkidRung& p = ring.rungs[r.previous];
    // The previous rung was visited earlier in this pass. If it was out of range or went into a
    // flushed batch, its points are added again, so the strip has no gap there.
    if (p.batch != batch) addRung(p, p.intensity);
    BatchTriangle(p.vertex + 1, p.vertex, r.vertex);
    BatchTriangle(p.vertex + 1, r.vertex, r.vertex + 1);
    if (++quads == SKID_QUADS_PER_BATCH) {
      FlushWorldBatch();
      quads = 0;
      // At most 8192 quads make 8 batches, so the number never reaches 255, the mark for a rung
      // not drawn.
      ++batch;
      SetWorldBatchMaterial(material);
    }
  }
  FlushWorldBatch();
  GfxSetBlendMode(0, 1, 1, 0);
}

}  // namespace qov
