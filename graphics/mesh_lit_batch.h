// Pre-lit geometry of a track object: vertices in world space lit once by
// the world's light when the object is built, triangles and material
// ranges. Drawing comes with the graphics engine.
#pragma once
#include <cstdint>
#include <vector>

#include "core/fixed.h"
#include "graphics/mesh_builder.h"

namespace qov {

struct LitVertex {
  FixedVector position;  // 16.16 (m), world
  float normal[3] = {};  // world, unit
  uint32_t colour = 0;   // packed lit colour
  uint32_t colour2 = 0;
  float u = 0.0f, v = 0.0f;

  // The lit colour of a vertex from a colour and a world normal (16.16) with
  // a lighting shift 0..3: fixed colours as they are, else ambient plus the
  // sun where the normal faces it.
  static void Light(LitVertex& vertex, const Colour& colour, const FixedVector& normal, int shift);
};

struct LitTriangle {
  int32_t vertices[3] = {};
  FixedVector normal;  // 16.16, world
};

struct LitVertexBatch {
  static constexpr int KIND = 2;
  void Free();

  std::vector<LitVertex> vertices;
  std::vector<LitTriangle> triangles;
  std::vector<MaterialRange> ranges;
  uint8_t firstAlphaRange = NO_ALPHA_RANGE;
  uint8_t alphaTest = 0;
};

// The sun as world-lit vertices see it: its direction in world axes (16.16
// unit vector) and its colour per channel (0..255). The camera's lighting
// update sets it.
struct WorldSunLight {
  FixedVector direction = {0, 0, 65536};
  int32_t colour[3] = {255, 255, 255};
};
extern WorldSunLight WorldSun;

}  // namespace qov
