#include "graphics/mesh_lit_batch.h"

#include <algorithm>

#include "graphics/material_registry.h"

namespace qov {

WorldSunLight WorldSun;

void LitVertex::Light(LitVertex& vertex, const Colour& colour, const FixedVector& normal, int shift) {
  if (colour.flags & COLOUR_FIXED) {
    vertex.colour = PackColour(colour.red, colour.green, colour.blue);
    return;
  }
  const int m = MaterialDoubleBrightness ? 1 : 0;
  const FixedVector& sun = WorldSun.direction;
  int64_t d = (int64_t{normal.x} * sun.x + int64_t{normal.y} * sun.y + int64_t{normal.z} * sun.z) >> 16;
  // The sky lights a face by how far it turns up: 0 facing down, 1 facing up.
  int64_t h = (int64_t{normal.z} + 65536) / 2;
  const int channels[3] = {colour.red, colour.green, colour.blue};
  int lit[3];
  for (int i = 0; i < 3; ++i) {
    int64_t a = (Shading.ambient[i] + ((Shading.skyFactor[i] * h) >> 16)) / 2;
    if (d > 0) a += (d * WorldSun.colour[i]) >> 17;
    int64_t value = (std::min<int64_t>(255, a) * channels[i]) >> (7 + shift + m);
    lit[i] = static_cast<int>(std::clamp<int64_t>(value, 0, 255));
  }
  vertex.colour = PackColour(lit[0], lit[1], lit[2]);
}

void LitVertexBatch::Free() {
  vertices = {};
  triangles = {};
  ranges = {};
}

}  // namespace qov
