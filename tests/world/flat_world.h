// A flat world for layout tests and the layout fuzz target: ground at
// height 0 under every point, and the sample track's knockable cone.
#pragma once
#include "tools/content/track_builder.h"
#include "world/contact_trace.h"
#include "world/world_model.h"

namespace qov::testing {

// The world's ground probe for placing layout objects: flat at height 0.
inline bool FlatGround(const FixedVector& point, const FixedVector&, ContactTrace& trace) {
  trace.hit = {point.x, point.y, 0};
  trace.normal[0] = trace.normal[1] = 0;
  trace.normal[2] = 1;
  trace.fraction = 1;
  return true;
}

// A layout model of a cone that can be knocked over (physics mode 2).
inline WorldModel ConeModel() {
  WorldModel cone;
  cone.kind = WORLD_MODEL_SHAPE;
  cone.shape = content::MakeLatheShape("cone", {{0.0f, 0.5f}, {0.14f, 0.03f}, {0.18f, 0.0f}}, 0, 12);
  cone.stiffness = 20000;
  cone.friction = 0.8f;
  cone.damping = 400;
  cone.density = 5;
  cone.flagBytes[MODEL_PHYSICS_MODE_BYTE] = 2;
  cone.flagBytes[MODEL_LAYOUT_BYTE] = 1;
  return cone;
}

}  // namespace qov::testing
