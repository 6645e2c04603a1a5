// Queries of the world objects under a point.
#pragma once
#include "core/fixed.h"
#include "world/contact_trace.h"

namespace qov {

// Traces the segment from (point - probe) to point through the world's
// probe in place, the trace's point, probe and fraction set first; answers
// whether anything was crossed (the trace holds the crossing nearest the
// start of the segment).
bool ProbeWorldObjects(const FixedVector& point, const FixedVector& probe, ContactTrace& trace);
// The probe ProbeWorldObjects goes through: ProbeObjectGrid unless another
// is put in place, as tests do to script the ground.
using WorldProbeFunction = bool (*)(const FixedVector& point, const FixedVector& probe, ContactTrace& trace);
void UseWorldProbe(WorldProbeFunction probe);
// The current world's objects in the object grid cell of the point.
bool ProbeObjectGrid(const FixedVector& point, const FixedVector& probe, ContactTrace& trace);

// The 16.16 height of the world's ground at (x, y): from above, the highest
// ground between 50 m and 0 m; otherwise the nearest ground from 2 m above
// to 2 m below z. 0 when nothing is there or no session runs.
int32_t WorldHeightAt(int32_t x, int32_t y, int32_t z, bool fromAbove);

// A layout object was knocked at `point` while the layout's markers are in
// force: the nearest race car within its radius plus `extraRadius` (m) is
// charged. Answers the car's slot, or -1.
int NearestCarTo(const FixedVector& point, float extraRadius);

}  // namespace qov
