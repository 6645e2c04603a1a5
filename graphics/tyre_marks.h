// The two traces that wheels leave: puffs of tyre smoke and dust that
// drift with the wind and fade, and dark skid marks on the ground. Both
// are fixed pools, filled by the car step and cleared at each race start;
// the race scene and the track draw them.
#pragma once
#include <cstdint>

#include "core/fixed.h"

namespace qov {

constexpr int SMOKE_PARTICLES = 1024;
constexpr int SKID_RUNGS = 8192;

struct SmokeParticle {
  FixedVector position;   // 16.16 m
  FixedVector velocity;   // 16.16 m/s at birth
  int32_t startRadius = 0;  // 16.16 m
  int32_t endRadius = 0;    // 16.16 m at the end of its life
  uint8_t colour[4] = {};   // red, green, blue, alpha
  int32_t age = 0;          // ms
  int32_t life = 0;         // ms
};

struct SmokePool {
  int32_t count = 0;  // the live particles are the first `count`
  SmokeParticle particles[SMOKE_PARTICLES];
};

// One cross-line of a skid mark: a rung of the strip that joins it to the
// rung before it.
struct SkidRung {
  FixedVector a, b;        // 16.16 edges of the mark
  int32_t previous = -1;   // rung before it in the same mark, -1 none
  int32_t next = -1;       // rung after it, -1 for the newest
  int16_t node = 0;        // path node at the rung
  uint8_t intensity = 0;   // alpha of the mark here
  uint8_t batch = 255;     // batch of its last draw, 255 none
  uint16_t vertex = 0;     // index of point a in that batch
  uint8_t counter = 0;     // rung counter of the mark
  // The wheel that laid it: a wheel that comes back to a rung the ring has
  // given to another wheel since starts a mark of its own rather than
  // linking into (or fading) the other wheel's.
  const void* owner = nullptr;
};

struct SkidRing {
  int32_t write = 0;    // next rung to use
  int32_t wrapped = 0;  // the write position has come round once
  SkidRung rungs[SKID_RUNGS];
};

extern SmokePool Smoke;
extern SkidRing SkidMarks;

void ClearSmoke();
// One particle at `position` (16.16) moving at `velocity` (16.16 m/s),
// growing from `startRadius` to `endRadius` (16.16) over `life` ms; none
// when the pool is full or the life is not positive (a puff of no life
// would divide its age by zero as it fades).
void AddSmoke(const FixedVector& position, const FixedVector& velocity, int32_t startRadius, int32_t endRadius,
              const uint8_t colour[4], int32_t life);
// One race step: the particles age, drift from their start velocity
// towards the world's wind (16.16 m/s), and die at the end of their life.
void UpdateSmoke(const FixedVector& wind);
// The particles as camera-facing squares in the dust picture, fading with
// age and near the camera; once per drawn view.
void DrawSmoke();

void ClearSkidMarks();
// A rung from `a` to `b` continuing the mark whose newest rung is
// `previous` (-1 starts a new mark) laid by `owner` (the wheel); answers
// the rung to continue from. A mark keeps a fixed rung every 8 calls and
// moves its newest one with the wheel in between. A `previous` rung that
// another owner holds now starts a new mark.
int AddSkidMark(const FixedVector& a, const FixedVector& b, float intensity, int previous, int node,
                const void* owner);
// The newest rung of the owner's mark fades out there (nothing when the
// rung has gone to another owner).
void EndSkidMark(int rung, const void* owner);
// The rungs at path nodes in [firstNode, endNode) (wrapping round the path
// when firstNode is not below endNode; every rung when both are 0), oldest
// first, as dark strips in the race-line picture; the oldest 512 of a full
// ring fade in.
void DrawSkidMarks(int firstNode, int endNode);

}  // namespace qov
