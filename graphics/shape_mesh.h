// Shape meshes: the same family of operations as the drawable meshes, but
// drawing nothing. A shape takes a collision shape (contact points and
// triangles) from the lowest level of detail of a model for the physics
// bodies of the track world and the cars.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "graphics/mesh_object.h"

namespace qov {

struct ShapeVertex {
  int32_t bone = 0;
  FixedVector position;  // 16.16 (m); in bone space when bound
};

struct ShapeTriangle {
  FixedVector normal;  // face normal, length 65536 (zero when degenerate)
  uint16_t flags = 0;  // 0x2000: the part is in the flag mask
  uint8_t part = 0;
  uint8_t zero = 0;
  Colour* colour = nullptr;
  int32_t vertices[3] = {};  // indices into the shape's vertices
};

class ShapeMesh : public Object3D {
 public:
  int Reset() override;
  int VertexCount() const override { return static_cast<int>(vertices.size()); }
  int TriangleCount() const override { return static_cast<int>(triangles.size()); }
  int GetTriangle(int n, const FixedVector*& a, const FixedVector*& b, const FixedVector*& c) const override;
  void Free() override;
  int32_t ComputeBounds() override;
  void SetMarkColour(int flag) override;
  void CoordinateRange(float& low, float& high) const override;

  std::vector<ShapeVertex> vertices;
  std::vector<ShapeTriangle> triangles;
};

// Fills a shape triangle; the normal is (b - a) x (c - a) scaled to 65536.
void MakeTrianglePlane(ShapeTriangle& out, const ShapeMesh& shape, int a, int b, int c, Colour* colour,
                       uint16_t flags, uint8_t part);

// The collision shape of a physics body as the shape builder gives it:
// points in the body's axes (metres) and triangles over them.
struct CollisionTriangle {
  std::array<float, 3> normal = {};       // unit face normal, body axes
  std::array<float, 3> worldNormal = {};  // the normal turned into world axes by the physics code
  std::array<int32_t, 3> points = {};     // indices of the body's contact points
};
struct CollisionShape {
  std::vector<std::array<float, 3>> points;
  std::vector<CollisionTriangle> triangles;
  void Free() {
    points = {};
    triangles = {};
  }
};

// The limits of a collision shape built from a model.
constexpr int PHYSICS_MAX_POINTS = 24;
constexpr int PHYSICS_MAX_TRIANGLES = 42;

}  // namespace qov
