// The record every contact test fills: a probe segment from (point - probe)
// to point, and the crossing nearest the start of the segment.
#pragma once
#include <cstdint>

#include "core/fixed.h"

namespace qov {

struct WorldMaterial;
class PhysicsObject;

struct ContactTrace {
  FixedVector point;   // 16.16 world point being tested
  FixedVector probe;   // 16.16 from the start of the segment to point
  FixedVector hit;     // 16.16 crossing point
  float normal[3] = {0, 0, 0};              // unit normal of the surface crossed
  const WorldMaterial* material = nullptr;  // borrowed; null for bodies and the ground
  PhysicsObject* body = nullptr;            // borrowed; the body whose hull was crossed
  int32_t fraction = 0;    // 16.16: the crossing is at point - fraction x probe; 0 none
  int32_t checkPoint = 0;  // timing check point reported by a surface piece
};

}  // namespace qov
