// Queries of the world objects under a point.
#pragma once
#include "core/fixed.h"
#include "world/contact_trace.h"

namespace qov {

// Traces the segment from (point - probe) to point through the world objects
// of the object grid; answers whether anything was crossed (the trace holds
// the crossing nearest the start of the segment).
bool ProbeWorldObjects(const FixedVector& point, const FixedVector& probe, ContactTrace& trace);

// Tests script the ground: while a probe is installed, ProbeWorldObjects
// answers through it. Null restores the world's own probe.
using WorldProbeFunction = bool (*)(const FixedVector& point, const FixedVector& probe, ContactTrace& trace);
void SetWorldProbeForTesting(WorldProbeFunction probe);

// The 16.16 height of the world's ground at (x, y): from above, the highest
// ground between 50 m and 0 m; otherwise the nearest ground from 2 m above
// to 2 m below z. 0 when nothing is there or no session runs.
int32_t WorldHeightAt(int32_t x, int32_t y, int32_t z, bool fromAbove);

// A layout object was knocked at `point` while the layout's markers are in
// force: the nearest race car within its radius plus `extraRadius` (m) is
// charged. Answers the car's slot, or -1.
int NearestCarTo(const FixedVector& point, float extraRadius);

}  // namespace qov
