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

}  // namespace qov
