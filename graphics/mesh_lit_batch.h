// Pre-lit geometry of a track object or a road strip: vertices in world
// space lit once by the world's light when the object is built, triangles
// and material ranges, drawn through the world batch. Ranges whose
// material reflects the sky get texture coordinates from the reflected
// view direction every frame.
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
  // Its three cases.
  static void LightFixed(LitVertex& vertex, const Colour& colour);
  static void LightAmbient(LitVertex& vertex, const Colour& colour, const FixedVector& normal, int shift);
  static void LightSun(LitVertex& vertex, const Colour& colour, const FixedVector& normal, int shift, int64_t sunDot);
};

struct LitTriangle {
  int32_t vertices[3] = {};
  FixedVector normal;  // 16.16, world

  static void Set(LitTriangle& triangle, const FixedVector& faceNormal, int a, int b, int c);
};

// The base of the draw batches: the mesh a batch came from (or none).
class DrawBatch {
 public:
  DrawBatch() = default;
  virtual ~DrawBatch() = default;
  DrawBatch(const DrawBatch&) = default;
  DrawBatch& operator=(const DrawBatch&) = default;
  virtual int Kind() const { return 0; }
  virtual void Reset() {
    mesh = nullptr;
    material = nullptr;
  }
  virtual void Draw() {}

  const void* mesh = nullptr;
  Material* material = nullptr;
  int32_t tag = -1;
};

class LitVertexBatch : public DrawBatch {
 public:
  static constexpr int KIND = 2;
  int Kind() const override { return KIND; }
  void Free();
  // Every range through the world batch, front faces only, seen from
  // CurrentCamera.
  void Draw() override;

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
